/*
 * Checks the property tree that holds settings: its defaults, limits, storage as XML and change
 * notifications. Settings builds one tree with a property of each kind; Saved writes it through a
 * TKnot to text and Load reads text back the same way, so most tests compare plain XML or values
 * after a load. Listener counts the notifications that reach one node, which shows how changes
 * climb to the ancestors and how update brackets hold them back.
 */
#include "cuProperties.h"

#include "cuCodeWriter.h"
#include "cuKnot.h"

#include <gtest/gtest.h>

namespace {

// Counts the notifications a node's handlers hear.
struct Listener {
    int calls = 0;
    void Handle(TItfObject*, NativeInt notify, NativeInt, NativeInt)
    {
        // Only notifications with the code 1 count; others are ignored.
        if (notify == 1) ++calls;
    }
    void Attach(TProperty* property) { property->AddNotifyEvent(TItfNotifyEvent::Make<&Listener::Handle>(this)); }
};

// A settings tree of every kind of property.
struct Settings {
    // Only the root is held by an owning pointer; the others are plain pointers to nodes of its
    // tree. Each initializer uses root or main, so these two must stay declared above the rest.
    TNodePtr<TProperty> root = MakeNode<TProperty>(nullptr, QString());
    TProperty* main = new TProperty(root.get(), "Main");
    TBooleanProperty* flag = new TBooleanProperty(main, "Flag", true);
    // Default 100, allowed range 7 to 1000, both ends included.
    TIntegerProperty* number = new TIntegerProperty(main, "Number", 100, 7, 1000);
    TStringProperty* text = new TStringProperty(main, "Text", "abc");
    TColorProperty* color = new TColorProperty(main, "Color", 0xF8F8F8);
    TStringListProperty* folders = new TStringListProperty(main, "Folders", QString());
    // The value is an index into these names: "One" is 2 and "two" is 3. The default is 1, the
    // empty name.
    TEnumProperty* mode = new TEnumProperty(main, "Mode", {"0", "", "One", "two"});
    TFontProperty* font = new TFontProperty(root.get(), "Font", "Calibri Light", 11, {}, 0);

    Settings()
    {
        folders->SetOptions(poCommaText);
        folders->DefaultList() = QStringList{"/opt/quillery/"};
        // The default list is filled in only after construction, so the current value has to be
        // brought in line with it. A fresh Settings then stores no Folders element.
        folders->ResetToDefault();
    }

    std::string Saved()
    {
        // A new knot for each call, because saving into a used one keeps values that have since
        // returned to their default.
        auto knot = MakeNode<TKnot>("Options");
        root->SaveToKnot(*knot);
        TXmlCodeWriter writer;
        knot->WriteTo(writer);
        return writer.Lines().join(u'\n').toStdString();
    }

    void Load(const QString& text)
    {
        auto knot = MakeNode<TKnot>();
        knot->LoadFromString(text);
        root->LoadFromKnot(*knot);
    }
};

} // namespace

TEST(Properties, DefaultsAreNotStoredButFontsAlways)
{
    Settings s;
    // Main is written even when none of its children is stored, while the font writes its
    // attributes although it is at its default.
    EXPECT_EQ(s.Saved(), "<Options>\n"
                         "\t<Main/>\n"
                         "\t<Font Name=\"Calibri Light\" Size=\"11\" Color=\"Black\" Charset=\"DEFAULT_CHARSET\"/>\n"
                         "</Options>");
    s.flag->SetValue(false);
    s.number->SetValue(250);
    s.text->SetValue("x y");
    // The low byte is red: 0x0000FF is stored as "Red", and further below "Navy" loads as
    // 0x800000.
    s.color->SetValue(0x0000FF);
    // The item with a comma is quoted in the comma text, and the XML writer then turns these
    // quotes into &quot;.
    s.folders->SetValue({"a,b", "c"});
    s.mode->SetValue(3);
    EXPECT_EQ(s.Saved(), "<Options>\n"
                         "\t<Main>\n"
                         "\t\t<Flag value=\"N\"/>\n"
                         "\t\t<Number value=\"250\"/>\n"
                         "\t\t<Text value=\"x y\"/>\n"
                         "\t\t<Color value=\"Red\"/>\n"
                         "\t\t<Folders value=\"&quot;a,b&quot;,c\"/>\n"
                         "\t\t<Mode value=\"two\"/>\n"
                         "\t</Main>\n"
                         "\t<Font Name=\"Calibri Light\" Size=\"11\" Color=\"Black\" Charset=\"DEFAULT_CHARSET\"/>\n"
                         "</Options>");

    Settings loaded;
    auto knot = MakeNode<TKnot>();
    s.root->SaveToKnot(*knot);
    loaded.root->LoadFromKnot(*knot);
    EXPECT_FALSE(loaded.flag->Value());
    EXPECT_EQ(loaded.number->Value(), 250);
    EXPECT_EQ(loaded.text->Value(), "x y");
    EXPECT_EQ(loaded.color->Value(), 0x0000FF);
    EXPECT_EQ(loaded.folders->Value(), QStringList({"a,b", "c"}));
    EXPECT_EQ(loaded.mode->Value(), 3);

    // Missing elements reset to the defaults.
    loaded.Load("<Options><Main/></Options>");
    EXPECT_TRUE(loaded.flag->Value());
    EXPECT_EQ(loaded.number->Value(), 100);
    EXPECT_EQ(loaded.folders->Value(), QStringList({"/opt/quillery/"}));
    EXPECT_EQ(loaded.mode->Value(), 1);
}

TEST(Properties, SavingADefaultLeavesAnOldValueInTheTree)
{
    Settings s;
    auto knot = MakeNode<TKnot>("Options");
    s.flag->SetValue(false);
    s.root->SaveToKnot(*knot);
    s.flag->SetValue(true);
    s.root->SaveToKnot(*knot);
    // The second save skips the flag because it is at its default, but does not remove the "N" of
    // the first, so loading this knot would give false again.
    EXPECT_EQ(knot->GetKnotByPath(u"Main.Flag", false)->ReadString(u"value", ""), "N");
}

TEST(Properties, StoredValuesOutsideTheirRangeLoadAsDefault)
{
    Settings s;
    // A stored number above the maximum falls back to the default 100, unlike the setter, which
    // limits it to 1000. Enum names match without regard to case, so "ONE" gives 2.
    s.Load(R"(<Options><Main><Number value="5000"/><Mode value="ONE"/><Flag value="yes"/>)"
           R"(<Color value="nonsense"/><Text/></Main></Options>)");
    EXPECT_EQ(s.number->Value(), 100);
    EXPECT_EQ(s.mode->Value(), 2);
    EXPECT_TRUE(s.flag->Value());
    EXPECT_EQ(s.color->Value(), 0xF8F8F8);
    EXPECT_EQ(s.text->Value(), "abc");
    // 7 is the lower limit itself and is accepted; the unknown name "three" gives the default.
    s.Load(R"(<Options><Main><Number value="7"/><Mode value="three"/></Main></Options>)");
    EXPECT_EQ(s.number->Value(), 7);
    EXPECT_EQ(s.mode->Value(), 1);
    s.Load(R"(<Options><Main><Mode value=""/></Main></Options>)");
    EXPECT_EQ(s.mode->Value(), 1);
}

TEST(Properties, SettersLimitAndNormalise)
{
    Settings s;
    s.number->SetValue(5);
    EXPECT_EQ(s.number->Value(), 7);
    s.number->SetValue(5000);
    EXPECT_EQ(s.number->Value(), 1000);
    // Equal limits mean no limit, so -50 is kept although both are 3.
    TIntegerProperty free(nullptr, "Free", 0, 3, 3);
    free.SetValue(-50);
    EXPECT_EQ(free.Value(), -50);

    s.mode->SetValue(9);
    EXPECT_EQ(s.mode->Value(), 3);
    s.mode->SetValue(-1);
    EXPECT_EQ(s.mode->Value(), 0);

    TStringProperty path(nullptr, "Path", QString());
    path.SetOptions(poPath | poTrimLeft | poTrimRight);
    path.SetValue("  /home/data \t");
    // Trimming comes before the path option adds its slash; the other way round, the blanks before
    // the slash would remain.
    EXPECT_EQ(path.Value(), "/home/data/");
    Listener listener;
    listener.Attach(&path);
    path.SetValue("/home/data/");
    // The new text equals the normalised value already held, so nothing changed and no handler is
    // called.
    EXPECT_EQ(listener.calls, 0);
}

TEST(Properties, AttributeStorage)
{
    Settings s;
    s.flag->SetOptions(poAsAttribute);
    s.number->SetOptions(poAsAttribute | poAlwaysStore);
    s.flag->SetValue(false);
    // Both values sit on the Main element instead of in elements of their own. Number is written
    // at its default 100 because of poAlwaysStore.
    EXPECT_TRUE(s.Saved().starts_with("<Options>\n\t<Main Flag=\"N\" Number=\"100\"/>\n\t<Font")) << s.Saved();
    s.Load(R"(<Options><Main Number="300"/></Options>)");
    // Flag was false before the load; its missing attribute resets it just as a missing element
    // does.
    EXPECT_TRUE(s.flag->Value());
    EXPECT_EQ(s.number->Value(), 300);
}

TEST(Properties, CommaText)
{
    // Read in both directions. A single empty item needs the quotes, since empty text already
    // means an empty list. A comma or a quote makes an item quoted, with inner quotes doubled,
    // while blanks alone do not.
    const struct {
        QStringList list;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{"a", ""}, "a,"},
        {{"", "a"}, ",a"},
        {{"a,b", "c"}, "\"a,b\",c"},
        {{" x ", "say \"hi\""}, " x ,\"say \"\"hi\"\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringsToCommaText(c.list), c.text);
        EXPECT_EQ(CommaTextToStrings(QString(c.text)), c.list) << c.text;
    }
    // Readers' leniencies: no closing quote, text after a closing quote.
    EXPECT_EQ(CommaTextToStrings(u"\"a,b"), QStringList({"a,b"}));
    // Text right after a closing quote starts a new item, as if a comma stood between them.
    EXPECT_EQ(CommaTextToStrings(u"\"a\"b,c"), QStringList({"a", "b", "c"}));
}

TEST(Properties, StringListsAsLines)
{
    Settings s;
    // Without poCommaText the list is stored as lines, each ended by CR LF, including the last.
    s.folders->SetOptions({});
    s.folders->SetValue({"one", "", "three"});
    auto knot = MakeNode<TKnot>();
    s.root->SaveToKnot(*knot);
    EXPECT_EQ(knot->GetKnotByPath(u"Main.Folders", false)->ReadString(u"value", ""), "one\r\n\r\nthree\r\n");
    // A lone CR, a lone LF and CR LF each end a line, and the final break adds no empty item.
    s.Load(R"(<Options><Main><Folders value="a&#13;b&#10;c&#13;&#10;"/></Main></Options>)");
    EXPECT_EQ(s.folders->Value(), QStringList({"a", "b", "c"}));
    s.folders->SetValue({""});
    knot = MakeNode<TKnot>();
    s.root->SaveToKnot(*knot);
    // Changed before loading, so that the expected single empty item can only come from the stored
    // line break.
    s.folders->SetValue({"x"});
    s.root->LoadFromKnot(*knot);
    EXPECT_EQ(s.folders->Value(), QStringList({""}));
}

TEST(Properties, ChangesNotifyEveryAncestorOutsideBrackets)
{
    Settings s;
    Listener onRoot, onMain, onFlag;
    onRoot.Attach(s.root.get());
    onMain.Attach(s.main);
    onFlag.Attach(s.flag);
    s.flag->SetValue(false);
    s.flag->SetValue(false); // no change, no call
    EXPECT_EQ(onRoot.calls, 1);
    EXPECT_EQ(onMain.calls, 1);
    EXPECT_EQ(onFlag.calls, 1);

    // The bracket holds back only the root's own handlers. Number and Text still reach Main at
    // once, which brings it to 3 while the root stays at 1.
    s.root->BeginUpdate();
    s.number->SetValue(200);
    s.root->BeginUpdate();
    s.text->SetValue("x");
    s.root->EndUpdate(); // nested: no call
    EXPECT_EQ(onRoot.calls, 1);
    EXPECT_EQ(onMain.calls, 3);
    s.root->EndUpdate();
    // Both changes made inside the bracket arrive as a single call.
    EXPECT_EQ(onRoot.calls, 2);

    // The outermost bracket notifies even when nothing changed.
    s.main->BeginUpdate();
    s.main->EndUpdate();
    EXPECT_EQ(onMain.calls, 4);
    // The notification that closes Main's bracket goes to Main's handlers only and does not climb
    // to the root.
    EXPECT_EQ(onRoot.calls, 2);
}

TEST(Properties, LoadingAndAssigningNotifyOnceAtTheTop)
{
    Settings source;
    source.flag->SetValue(false);
    source.number->SetValue(300);
    source.font->SetFont({"Arial", 9, 0, TFontSpec::fsBold, 1});
    Settings target;
    Listener onRoot;
    onRoot.Attach(target.root.get());
    target.root->Assign(*source.root);
    // Three values differ, yet the root hears of the whole assignment once.
    EXPECT_EQ(onRoot.calls, 1);
    EXPECT_FALSE(target.flag->Value());
    EXPECT_EQ(target.number->Value(), 300);
    EXPECT_EQ(target.font->Font().Name, "Arial");

    target.Load(R"(<Options><Main><Flag value="Y"/></Main></Options>)");
    EXPECT_EQ(onRoot.calls, 2);
    EXPECT_TRUE(target.flag->Value());
    EXPECT_EQ(target.font->Font(), target.font->DefaultFont()); // missing element: default

    // Assign requires a source of the same property type.
    EXPECT_THROW(target.flag->Assign(*source.number), std::bad_cast);
}

TEST(Properties, ResetToDefaultNotifiesOnlyListsAndFonts)
{
    Settings s;
    s.flag->SetValue(false);
    s.number->SetValue(8);
    s.text->SetValue("x");
    s.color->SetValue(1);
    s.mode->SetValue(0);
    s.folders->SetValue({"a"});
    Listener onRoot;
    onRoot.Attach(s.root.get());
    s.main->ResetToDefault();
    // Flag, Number, Text, Color and Mode return to their defaults silently, so code that relies on
    // notifications does not hear of them.
    EXPECT_EQ(onRoot.calls, 1); // the list only
    EXPECT_TRUE(s.flag->Value());
    EXPECT_EQ(s.number->Value(), 100);
    EXPECT_EQ(s.text->Value(), "abc");
    EXPECT_EQ(s.color->Value(), 0xF8F8F8);
    EXPECT_EQ(s.mode->Value(), 1);
    EXPECT_EQ(s.folders->Value(), QStringList({"/opt/quillery/"}));

    s.font->ResetToDefault();
    // The font was at its default already, so this reset changes nothing and is not reported.
    EXPECT_EQ(onRoot.calls, 1);
    s.font->SetFont({"Arial", 9, 0, {}, 1});
    s.font->ResetToDefault();
    // One call for SetFont and one for the reset that really changes the font: 1 + 2 = 3.
    EXPECT_EQ(onRoot.calls, 3);
}

TEST(Properties, FontsLoadFromTheirElement)
{
    Settings s;
    s.Load(R"(<Options><Font Name="Courier New" Size="12" Color="Navy" Style="BU"/></Options>)");
    // The letters of Style combine, B for bold and U for underline.
    EXPECT_EQ(s.font->Font(), (TFontSpec{"Courier New", 12, 0x800000, TFontSpec::fsBold | TFontSpec::fsUnderline, 1}));
}
