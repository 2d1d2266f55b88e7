// Reads arbitrary bytes as an element-tree file, reads every attribute with every typed
// reader, writes the tree and checks that the text reads back to the same tree, written
// byte for byte the same. Reading only ever makes names that can stand in a tag, except
// for an empty name and a root named like a declaration ("<?...", also when a lone
// surrogate at its start is written as '?'); trees holding those are only read and
// written, not compared.

#include "baStream.h"
#include "cuKnot.h"
#include "cuProperties.h"
#include "fuzzKnot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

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
