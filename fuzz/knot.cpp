// Reads arbitrary bytes as an element-tree file, reads every attribute with every typed
// reader, writes the tree and checks that the text reads back to the same tree, written
// byte for byte the same. Reading only ever makes names that can stand in a tag, except
// for an empty name and a root named like a declaration ("<?...", also when a lone
// surrogate at its start is written as '?'); trees holding those are only read and
// written, not compared.

#include "baCodePage.h"
#include "baStream.h"
#include "cuKnot.h"
#include "cuProperties.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Calls visit on the root and every knot below it, without recursion.
template <typename Visit>
void ForEachKnot(const TKnot& root, Visit visit)
{
    for (const TKnot* knot = &root; knot;) {
        visit(*knot);
        if (knot->FirstKnot()) {
            knot = knot->FirstKnot();
            continue;
        }
        while (knot != &root && !knot->NextKnot()) knot = knot->ParentKnot();
        knot = knot != &root ? knot->NextKnot() : nullptr;
    }
}

void ReadTypedValues(const TKnot& knot)
{
    for (const TKnotParam* param = knot.FirstParam(); param; param = param->Next()) {
        const QString& name = param->Name();
        knot.ReadBool(name, false);
        knot.ReadInteger(name, 0, -10, 10);
        knot.ReadFloat(name, 0, 0, 1);
        knot.ReadColor(name, 0);
        CommaTextToStrings(param->Value());
    }
    TFontSpec font;
    knot.ReadFont(font);
    TFormPlacement placement;
    placement.Bounds = QRect(10, 10, 300, 200);
    knot.ReadFormPlacement(placement, QSize(1920, 1080));
}

bool HasWritableNames(const TKnot& root)
{
    bool writable = !EncodeAnsi(root.Name()).startsWith('?');
    ForEachKnot(root, [&](const TKnot& knot) { writable = writable && !knot.Name().isEmpty(); });
    return writable;
}

QByteArray Saved(const TKnot& knot)
{
    TMemoryStream stream;
    knot.SaveToStream(stream);
    return stream.Data();
}

TNodePtr<TKnot> Loaded(const QByteArray& bytes, TKnotOptions options)
{
    auto knot = MakeNode<TKnot>();
    knot->SetInheritedOptions(options);
    TMemoryStream stream(bytes);
    knot->LoadFromStream(stream);
    return knot;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the writer's options, so that bare values and doubled quotes
    // are checked as well as entities.
    const TKnotOptions options = size > 0 && (data[0] & 1) ? koBareValues | koQuoteDoubling | koSkipEmpty
                                                           : TKnotOptions(koUniqueParams);
    auto knot = Loaded(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), options);
    ForEachKnot(*knot, ReadTypedValues);
    knot->IsEmpty();
    const QByteArray written = Saved(*knot);
    if (HasWritableNames(*knot) && Saved(*Loaded(written, options)) != written) std::abort();
    return 0;
}
