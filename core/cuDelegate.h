#pragma once

#include <QtGlobal>

#include <cstdint>
#include <utility>
#include <vector>

// A method bound to its object, the C++ form of an event handler. Two delegates are the
// same handler when they call the same method on the same object.
template <typename... Args>
class TDelegate {
public:
    constexpr TDelegate() = default;

    template <auto Method, typename C>
    static TDelegate Make(C* object)
    {
        return TDelegate(const_cast<void*>(static_cast<const void*>(object)), &CallMethod<Method, C>);
    }

    template <auto Function>
    static TDelegate MakeFree()
    {
        return TDelegate(nullptr, &CallFunction<Function>);
    }

    explicit operator bool() const { return m_thunk != nullptr; }
    void operator()(Args... args) const { m_thunk(m_object, args...); }
    bool operator==(const TDelegate& other) const = default;

private:
    using Thunk = void (*)(void*, Args...);

    constexpr TDelegate(void* object, Thunk thunk) : m_object(object), m_thunk(thunk) {}

    template <auto Method, typename C>
    static void CallMethod(void* object, Args... args)
    {
        (static_cast<C*>(object)->*Method)(args...);
    }

    template <auto Function>
    static void CallFunction(void*, Args... args)
    {
        Function(args...);
    }

    void* m_object = nullptr;
    Thunk m_thunk = nullptr;
};

// A list of handlers kept in the order of subscription. The same handler may stand in it
// more than once; removing takes the newest occurrence. Call runs them newest first and
// tolerates handlers that subscribe or unsubscribe (themselves or others) while it runs.
template <typename... Args>
class TDelegateList {
public:
    using Handler = TDelegate<Args...>;

    void Add(const Handler& handler) { m_handlers.push_back(handler); }

    void Remove(const Handler& handler)
    {
        const qsizetype index = IndexOf(handler);
        if (index >= 0) m_handlers.erase(m_handlers.begin() + index);
    }

    // Index of the newest occurrence, -1 when absent.
    qsizetype IndexOf(const Handler& handler) const
    {
        for (qsizetype i = Count() - 1; i >= 0; --i)
            if (m_handlers[static_cast<size_t>(i)] == handler) return i;
        return -1;
    }

    qsizetype Count() const { return static_cast<qsizetype>(m_handlers.size()); }
    bool IsEmpty() const { return m_handlers.empty(); }
    const Handler& At(qsizetype index) const { return m_handlers[static_cast<size_t>(index)]; }

    void Call(Args... args) const
    {
        qsizetype i = Count() - 1;
        Handler lastStayed; // the last handler that was still in place after its call
        while (i >= 0) {
            const Handler handler = At(i);
            handler(args...);
            if (i == 0) break;
            if (i < Count() && At(i) == handler) {
                lastStayed = handler;
                --i;
                continue;
            }
            // The list changed under the call: find our place again.
            const qsizetype moved = IndexOf(handler);
            if (moved >= 0) {
                i = moved - 1;
            } else if (!lastStayed) {
                i = Count() - 1;
            } else {
                i = IndexOf(lastStayed) - 1;
            }
        }
    }

private:
    std::vector<Handler> m_handlers;
};
