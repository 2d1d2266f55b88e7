#include "unBlockPipeline.h"

#include "unThreadTeam.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Blocks held at once for each building thread: one being built while one waits its turn,
// so that a builder never waits for the hand-on of a block before it.
constexpr qsizetype kBlocksPerBuilder = 2;

class TPipeline {
public:
    TPipeline(int builders, qsizetype blocks, const BlockPipeline::TBuild& build, const BlockPipeline::TConsume& consume)
        : m_slotCount(builders * kBlocksPerBuilder + 1), m_slots(std::make_unique<TSlot[]>(size_t(m_slotCount))),
          m_blocks(blocks), m_build(build), m_consume(consume)
    {
    }

    // Member 0 hands on, the others build.
    void Serve(int member)
    {
        if (member == 0) HandOn();
        else Build();
    }

private:
    struct TSlot {
        QByteArray Bytes;
        std::exception_ptr Failure;
        bool Ready = false;
    };

    TSlot& SlotOf(qsizetype block) { return m_slots[size_t(block % m_slotCount)]; }

    // Takes the next block whose slot is free, until none is left or the run has stopped.
    void Build()
    {
        for (;;) {
            qsizetype block = 0;
            {
                std::unique_lock lock(m_mutex);
                m_free.wait(lock, [&] { return m_stopped || m_next >= m_blocks || m_next < m_handedOn + m_slotCount; });
                if (m_stopped || m_next >= m_blocks) return;
                block = m_next++;
            }
            TSlot& slot = SlotOf(block);
            slot.Bytes.resize(0);
            try {
                m_build(block, slot.Bytes);
            } catch (...) {
                slot.Failure = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                slot.Ready = true;
            }
            m_ready.notify_one();
        }
    }

    void HandOn()
    {
        try {
            for (qsizetype block = 0; block < m_blocks; ++block) {
                TSlot& slot = SlotOf(block);
                {
                    std::unique_lock lock(m_mutex);
                    m_ready.wait(lock, [&] { return slot.Ready; });
                }
                if (slot.Failure) std::rethrow_exception(slot.Failure);
                m_consume(block, slot.Bytes);
                {
                    std::lock_guard lock(m_mutex);
                    slot.Ready = false;
                    ++m_handedOn;
                }
                m_free.notify_one();
            }
        } catch (...) {
            Stop();
            throw;
        }
    }

    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_free.notify_all();
    }

    const qsizetype m_slotCount;
    std::unique_ptr<TSlot[]> m_slots;
    const qsizetype m_blocks;
    const BlockPipeline::TBuild& m_build;
    const BlockPipeline::TConsume& m_consume;
    std::mutex m_mutex;
    std::condition_variable m_free;  // a slot was freed, or the run stopped: for the builders
    std::condition_variable m_ready; // a block was built: for the thread that hands on
    qsizetype m_next = 0;            // the next block to build
    qsizetype m_handedOn = 0;        // the blocks handed on so far
    bool m_stopped = false;
};

} // namespace

void BlockPipeline::Run(int threads, qsizetype blocks, const TBuild& build, const TConsume& consume)
{
    // The thread that hands on waits for the disk or the builders most of the time: it is
    // one more than the cores that build.
    std::optional<TThreadTeam> team;
    if (threads > 1 && blocks > 1) team.emplace(threads + 1);
    if (!team || team->Members() < 2) {
        QByteArray bytes;
        for (qsizetype block = 0; block < blocks; ++block) {
            bytes.resize(0);
            build(block, bytes);
            consume(block, bytes);
        }
        return;
    }
    TPipeline pipeline(team->Members() - 1, blocks, build, consume);
    team->Run([&](int member) { pipeline.Serve(member); });
}
