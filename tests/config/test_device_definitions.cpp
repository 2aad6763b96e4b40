// Device definitions read by the program's own XML reader.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/device_definitions.h"
#include "config/xml_reader.h"
#include "support/temp_dir.h"

namespace {

// Checks how device definition XML becomes a flat list of products, and how the reader beneath it
// builds its tree. The list tests hand text to LoadText or a path to Load, flatten the result to
// plain Expected rows and compare whole lists, so order and count matter as much as content.
// Description, icon and decoder can carry over from an earlier entry within one load, while text
// that does not parse adds no entries. The last tests drive CXMLFile directly, where SetText comes
// before Parse or ParseAll because those work on the stored text.
struct Expected {
    int pid;
    std::string product;
    int mid;
    std::string manufacturer;
    std::string description;
    std::string icon;
    std::string decoder;
};

// Copies the fields under test into Expected rows in list order, so that a single vector
// comparison covers content, order and count.
std::vector<Expected> Entries(const CDeviceDefinitions& defs)
{
    std::vector<Expected> out;
    // The braces fill Expected by position. Product and manufacturer numbers are both int, so
    // swapping them here would still compile and would show up as failing rows.
    for (const auto& d : defs.GetList())
        out.push_back({d.m_nPid, d.m_strProduct, d.m_nMid, d.m_strManufacturer, d.m_strDescription,
                       d.m_strIconFile, d.m_strDecoder});
    return out;
}

// Lives in the same namespace as Expected so that the vector comparison inside EXPECT_EQ finds it
// by argument-dependent lookup. A field added to Expected has to be added here too, or differences
// in it go unnoticed.
bool operator==(const Expected& a, const Expected& b)
{
    return a.pid == b.pid && a.product == b.product && a.mid == b.mid && a.manufacturer == b.manufacturer &&
           a.description == b.description && a.icon == b.icon && a.decoder == b.decoder;
}

// GoogleTest finds this by name and argument type and uses it for failure messages. Without it a
// mismatch would be printed as raw bytes. The quotes make blanks at either end of a value visible.
void PrintTo(const Expected& e, std::ostream* os)
{
    *os << "{" << e.pid << ",'" << e.product << "'," << e.mid << ",'" << e.manufacturer << "','"
        << e.description << "','" << e.icon << "','" << e.decoder << "'}";
}

// Beta has no icon_file on purpose: its two products are expected to show alpha.ico, carried over
// from Alpha. The description is given again, so Second maker replaces First maker.
const char* kTwoByTwo =
    "<manufacturer mid=\"7\" name=\"Alpha\">\n"
    "  <description>First maker</description>\n"
    "  <icon_file>alpha.ico</icon_file>\n"
    "  <product pid=\"1\" name=\"One\"><decoder>d1</decoder></product>\n"
    "  <product pid=\"2\" name=\"Two\"><decoder>d2</decoder></product>\n"
    "</manufacturer>\n"
    "<manufacturer mid=\"9\" name=\"Beta\">\n"
    "  <description>Second maker</description>\n"
    "  <product pid=\"3\" name=\"Three\"><decoder>d3</decoder></product>\n"
    "  <product pid=\"4\" name=\"Four\"><decoder>d4</decoder></product>\n"
    "</manufacturer>\n";

// The rows follow document order, products 1 to 4, with the manufacturer's values repeated in both
// of its products. Several tests share this list, so a change to the text above needs the same
// change here.
const std::vector<Expected> kTwoByTwoEntries = {
    {1, "One", 7, "Alpha", "First maker", "alpha.ico", "d1"},
    {2, "Two", 7, "Alpha", "First maker", "alpha.ico", "d2"},
    {3, "Three", 9, "Beta", "Second maker", "alpha.ico", "d3"},
    {4, "Four", 9, "Beta", "Second maker", "alpha.ico", "d4"},
};

// One row of the table-driven test. The name becomes part of the test's name, and an empty entries
// list means that the text must yield nothing.
struct FileCase {
    const char* name;
    std::string text;
    std::vector<Expected> entries;
};

// Contains zero bytes, so its length cannot be found by searching for a terminator. The user of
// this array passes sizeof minus one, which keeps the embedded zeros and drops just the terminator
// that the compiler adds.
const char kGarbage[] = "\x00\xff<\x01>\xfe=\"\x80\"</\x01>\x00<";

// Builds the inputs together with their exact results. The accepted texts fix the reading rules,
// and the refused ones show that a syntax error discards the whole text: with a stray closing tag
// after kTwoByTwo, the four well-formed products before it are not listed either.
std::vector<FileCase> FileCases()
{
    // Numbers stop at the first character that does not fit: " 12abc" gives 12 and "x" gives 0,
    // while 99999999999 is held at 2147483647. CR LF becomes LF, but blanks inside a decoder stay.
    // An empty decoder does not clear the previous one, so product B still shows "dec".
    return {
        {"TwoManufacturersTwoProductsEach", kTwoByTwo, kTwoByTwoEntries},
        {"DeclarationChangesNothing", std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n") + kTwoByTwo,
         kTwoByTwoEntries},
        {"CommentChangesNothing", std::string("<!-- device list -->\n") + kTwoByTwo, kTwoByTwoEntries},
        {"CrLfLineEndsReadAsLf",
         "<manufacturer mid=\"1\" name=\"M\">\r\n<product pid=\"5\" name=\"P\">\r\n"
         "<decoder>\r\n  line one\r\n  line two\r\n</decoder>\r\n</product>\r\n</manufacturer>\r\n",
         {{5, "P", 1, "M", "", "", "\n  line one\n  line two\n"}}},
        {"DecoderKeepsBlanks",
         "<manufacturer mid=\"1\" name=\"M\"><product pid=\"5\" name=\"P\"><decoder>  a = b  </decoder>"
         "</product></manufacturer>",
         {{5, "P", 1, "M", "", "", "  a = b  "}}},
        {"ManufacturerWithoutDescriptionInheritsIt",
         "<manufacturer mid=\"1\" name=\"A\"><description>has one</description>"
         "<product pid=\"1\" name=\"P1\"></product></manufacturer>"
         "<manufacturer mid=\"2\" name=\"B\"><product pid=\"2\" name=\"P2\"></product></manufacturer>",
         {{1, "P1", 1, "A", "has one", "", ""}, {2, "P2", 2, "B", "has one", "", ""}}},
        {"LastProductAppendedAfterTheWalk",
         "<manufacturer mid=\"3\" name=\"Solo\"><product pid=\"8\" name=\"Only\"></product></manufacturer>",
         {{8, "Only", 3, "Solo", "", "", ""}}},
        {"EmptyDecoderKeepsTheEarlierOne",
         "<manufacturer mid=\"1\" name=\"M\"><product pid=\"1\" name=\"A\"><decoder>dec</decoder></product>"
         "<product pid=\"2\" name=\"B\"><decoder></decoder></product></manufacturer>",
         {{1, "A", 1, "M", "", "", "dec"}, {2, "B", 1, "M", "", "", "dec"}}},
        {"SingleQuotesAndAttributesOnNewLines",
         "<manufacturer\n  mid='4'\n  name='Quoted'>\n<product\n  pid='6'\n  name=\"It's\">\n</product>\n"
         "</manufacturer>",
         {{6, "It's", 4, "Quoted", "", "", ""}}},
        {"NumbersReadLikeTheCLibrary",
         "<manufacturer mid=\" 12abc\" name=\"M\"><product pid=\"99999999999\" name=\"Big\"></product>"
         "<product pid=\"x\" name=\"NaN\"></product></manufacturer>",
         {{2147483647, "Big", 12, "M", "", "", ""}, {0, "NaN", 12, "M", "", "", ""}}},
        // Files the reader refuses as a whole.
        {"MissingClosingTagOfAManufacturer",
         "<manufacturer mid=\"1\" name=\"A\"><product pid=\"1\" name=\"P\"></product>\n"
         "<manufacturer mid=\"2\" name=\"B\"><product pid=\"2\" name=\"Q\"></product></manufacturer>",
         {}},
        {"MissingClosingTagOfAProduct",
         "<manufacturer mid=\"1\" name=\"A\"><product pid=\"1\" name=\"P\"></manufacturer>", {}},
        {"StrayClosingTag", std::string(kTwoByTwo) + "</manufacturer>", {}},
        {"SelfClosingProduct", "<manufacturer mid=\"1\" name=\"A\"><product pid=\"1\" name=\"P\"/></manufacturer>",
         {}},
        {"TagCutOffAtTheEnd", std::string(kTwoByTwo) + "<manufacturer", {}},
        {"AttributeValueNeverClosed", "<manufacturer mid=\"1 name=\"A\"></manufacturer", {}},
        {"EmptyText", "", {}},
        {"NoTagsAtAll", "mid=\"1\" name=\"A\" just text", {}},
        {"OnlyADeclaration", "<?xml version=\"1.0\"?>", {}},
        {"BinaryGarbage", std::string(kGarbage, sizeof kGarbage - 1), {}},
    };
}

// Carries no state of its own, so the cases cannot affect one another. The parameter supplies both
// input and expectation.
class DeviceDefinitionFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(DeviceDefinitionFiles, GiveTheListedEntries)
{
    CDeviceDefinitions defs;
    // The object is new for this case, so the list holds entries from this text alone and can be
    // compared as a whole.
    defs.LoadText(GetParam().text);
    EXPECT_EQ(Entries(defs), GetParam().entries);
}

// The lambda turns the case name into the test suffix. GoogleTest accepts letters, digits and
// underscores there and needs the names to be unique, which limits what FileCase names may
// contain.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceDefinitionFiles, ::testing::ValuesIn(FileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceDefinitions, LoadReadsTheFileAndAppends)
{
    testsupport::TempDir dir;
    const std::string good = dir.Write("device_definitions.xml", kTwoByTwo);
    // The file exists and can be read, but its manufacturer is never closed. This reaches the
    // parse failure rather than the failure to open a file.
    const std::string bad = dir.Write("bad.xml", "<manufacturer mid=\"1\">");

    CDeviceDefinitions defs;
    // One object is used for the whole sequence, so each count below also shows what the earlier
    // loads left behind.
    defs.Load(dir.File("missing.xml"));
    EXPECT_EQ(defs.GetCount(), 0u);
    defs.Load(dir.Path().string());   // a folder, not a file
    EXPECT_EQ(defs.GetCount(), 0u);

    defs.Load(good);
    EXPECT_EQ(Entries(defs), kTwoByTwoEntries);
    // A failed load leaves the list as it was.
    defs.Load(bad);
    EXPECT_EQ(defs.GetCount(), 4u);
    // A second good load appends, starting from a fresh entry.
    defs.Load(dir.Write("one.xml", "<manufacturer mid=\"5\" name=\"X\"><product pid=\"50\" name=\"Y\">"
                                   "</product></manufacturer>"));
    // Stops the test if the entry is missing, because back() below would otherwise look at the
    // wrong row or at an empty vector.
    ASSERT_EQ(defs.GetCount(), 5u);
    // Empty description, icon and decoder show that carrying over ends with a load: the previous
    // good file ended with alpha.ico and d4. The outer parentheses keep the macro from splitting
    // the braces at their commas.
    EXPECT_EQ(Entries(defs).back(), (Expected{50, "Y", 5, "X", "", "", ""}));
}

TEST(DeviceDefinitions, ShippedFileGivesItsDevices)
{
    // QUMO_SOURCE_DIR has to be supplied by the build as a string, so the test reads the file in
    // the source tree whatever the working directory is.
    const auto path = std::filesystem::path(QUMO_SOURCE_DIR) / "resources/device_definitions.xml";
    CDeviceDefinitions defs;
    defs.Load(path.string());
    // Adding a device to the shipped file or removing one means changing this number as well.
    ASSERT_EQ(defs.GetCount(), 5u);
    for (const auto& d : defs.GetList()) {
        EXPECT_GT(d.m_nPid, 0);
        EXPECT_GT(d.m_nMid, 0);
        EXPECT_FALSE(d.m_strManufacturer.empty());
        EXPECT_FALSE(d.m_strProduct.empty());
        EXPECT_FALSE(d.m_strDecoder.empty());
        // Decoder text spans lines, and line ends are reduced to LF while reading, so the result
        // is the same whether the file was checked out with CR LF or LF.
        EXPECT_EQ(d.m_strDecoder.find('\r'), std::string::npos);
    }
}

TEST(DeviceDefinitions, CopiesCarryTheListAndFindByPidFallsBackToTheFirst)
{
    CDeviceDefinitions defs;
    defs.LoadText(kTwoByTwo);
    CDeviceDefinitions copy;
    // The target starts with an entry of its own. Assignment has to replace it, so product 77 must
    // not remain before or after the four copied rows.
    copy.LoadText("<manufacturer mid=\"1\" name=\"Old\"><product pid=\"77\" name=\"Old\"></product></manufacturer>");
    copy = defs;
    EXPECT_EQ(Entries(copy), kTwoByTwoEntries);
    CDeviceDefinitions constructed(defs);
    EXPECT_EQ(Entries(constructed), kTwoByTwoEntries);

    ASSERT_NE(defs.FindByPid(3), nullptr);
    EXPECT_EQ(defs.FindByPid(3)->m_strProduct, "Three");
    // No product has number 42, so the first entry is returned instead. A caller cannot tell a
    // match from the fallback by the pointer alone, and null is the answer for an empty list.
    EXPECT_EQ(defs.FindByPid(42)->m_strProduct, "One");
    EXPECT_EQ(CDeviceDefinitions().FindByPid(1), nullptr);
}

TEST(DeviceDefinitions, HugeInputsNeitherCrashNorOverflow)
{
    // Names and values far beyond 255 characters are kept whole.
    const std::string longName(100000, 'N');
    // 1 << 20 is 1048576 characters, used for both an attribute value and element text, so the two
    // reading paths are covered.
    const std::string longValue(1 << 20, 'v');
    CDeviceDefinitions defs;
    defs.LoadText("<manufacturer mid=\"1\" name=\"" + longName + "\"><product pid=\"2\" name=\"" + longValue +
                  "\"><decoder>" + longValue + "</decoder></product></manufacturer>");
    ASSERT_EQ(defs.GetCount(), 1u);
    EXPECT_EQ(defs.GetAt(0).m_strManufacturer, longName);
    EXPECT_EQ(defs.GetAt(0).m_strProduct, longValue);
    EXPECT_EQ(defs.GetAt(0).m_strDecoder, longValue);

    // A tag name longer than 255 characters closes only with its own name.
    CDeviceDefinitions tags;
    const std::string tag(300, 't');
    tags.LoadText("<" + tag + "><manufacturer mid=\"1\" name=\"M\"><product pid=\"1\" name=\"P\"></product>"
                  "</manufacturer></" + tag + ">");
    EXPECT_EQ(tags.GetCount(), 1u);
    CDeviceDefinitions cut;
    cut.LoadText("<" + tag + "x></" + tag + ">");
    EXPECT_EQ(cut.GetCount(), 0u);

    // Many products.
    std::string many = "<manufacturer mid=\"1\" name=\"M\">";
    // The numbers run from 0 to 19999 in order, so index and product number agree and checking the
    // last entry also checks the order.
    for (int i = 0; i < 20000; ++i)
        many += "<product pid=\"" + std::to_string(i) + "\" name=\"p\"></product>";
    many += "</manufacturer>";
    CDeviceDefinitions lots;
    lots.LoadText(many);
    ASSERT_EQ(lots.GetCount(), 20000u);
    EXPECT_EQ(lots.GetAt(19999).m_nPid, 19999);
}

TEST(DeviceDefinitions, DeepNestingIsRefusedNotRecursedInto)
{
    // Wraps one valid product in the given number of elements. Opening tags are appended and
    // closing tags put in front, so depth 2 gives <e0><e1>, the product, then </e1></e0>, which is
    // correctly nested.
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<e" + std::to_string(i) + ">";
            close = "</e" + std::to_string(i) + ">" + close;
        }
        return open + "<manufacturer mid=\"1\" name=\"M\"><product pid=\"1\" name=\"P\"></product></manufacturer>" +
               close;
    };
    CDeviceDefinitions shallow;
    shallow.LoadText(nested(50));
    EXPECT_EQ(shallow.GetCount(), 1u);
    CDeviceDefinitions deep;
    // The text is well formed and holds the same product as the shallow one, so its depth is what
    // makes the result empty. The accepted depth therefore ends somewhere between these two cases.
    deep.LoadText(nested(1000));
    EXPECT_EQ(deep.GetCount(), 0u);
}

TEST(XmlReader, BuildsElementsWithAttributesFirstAndUntouchedText)
{
    CXMLFile xml;
    xml.SetText("<?xml version=\"1.0\"?><a x=\"1\" y='two'>  <b>some &amp; text</b><c></c></a>");
    ASSERT_TRUE(xml.ParseAll("XML:ROOT"));
    CXMLElement* root = xml.GetRoot();
    ASSERT_EQ(root->GetName(), "XML:ROOT");
    // The declaration's attribute lands on the root, then element a.
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(root->GetChild(0)->GetKind(), CXMLElement::Attribute);
    EXPECT_EQ(root->GetChild(0)->GetName(), "version");
    EXPECT_EQ(root->GetChild(0)->GetValue(), "1.0");

    CXMLElement* a = root->GetChild(1);
    ASSERT_EQ(a->GetKind(), CXMLElement::Element);
    EXPECT_EQ(a->GetName(), "a");
    // Two attributes and two elements make four. The blanks between the opening tag of a and b do
    // not become a text child, otherwise b and c would move up by one index.
    ASSERT_EQ(a->GetChildCount(), 4u);
    EXPECT_EQ(a->GetChild(0)->GetName(), "x");
    EXPECT_EQ(a->GetChild(0)->GetValue(), "1");
    EXPECT_EQ(a->GetChild(1)->GetName(), "y");
    EXPECT_EQ(a->GetChild(1)->GetValue(), "two");
    CXMLElement* b = a->GetChild(2);
    EXPECT_EQ(b->GetName(), "b");
    ASSERT_EQ(b->GetChildCount(), 1u);
    EXPECT_EQ(b->GetChild(0)->GetKind(), CXMLElement::Text);
    // A text node keeps its content in the name, not in the value, and the entity stays as written
    // instead of becoming an ampersand.
    EXPECT_EQ(b->GetChild(0)->GetName(), "some &amp; text");
    CXMLElement* c = a->GetChild(3);
    // An element with nothing inside still gets one text child with an empty name, so code that
    // reads the first child's text finds a node.
    ASSERT_EQ(c->GetChildCount(), 1u);
    EXPECT_EQ(c->GetChild(0)->GetName(), "");

    // Cursor iteration visits the same children.
    std::vector<std::string> names;
    // GetNextChild takes no argument, so the position is kept by the element itself. GetFirstChild
    // has to come first, and a second loop over the same element inside this one would disturb it.
    for (CXMLElement* n = a->GetFirstChild(); n != nullptr; n = a->GetNextChild())
        names.push_back(n->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "b", "c"}));
    EXPECT_EQ(a->GetChild(4), nullptr);
}

TEST(XmlReader, ParsesARangeAndRejectsBadRanges)
{
    CXMLFile xml;
    xml.SetText("xx<p>in</p>yy<q>");
    CXMLElement parent(CXMLElement::Element, "parent");
    // Position 2 is the < of <p> and 11 is just past </p>. The stray text on both sides and the
    // unclosed <q> at 13 lie outside the range and do not affect the result.
    EXPECT_TRUE(xml.Parse(&parent, 2, 11));
    ASSERT_EQ(parent.GetChildCount(), 1u);
    EXPECT_EQ(parent.GetChild(0)->GetName(), "p");
    EXPECT_FALSE(xml.Parse(&parent, 0, xml.GetSize()));   // <q> never closes
    EXPECT_FALSE(xml.Parse(&parent, 5, 2));
    EXPECT_FALSE(xml.Parse(nullptr, 0, 1));
    // A range end past the text is cut to the text.
    CXMLElement other(CXMLElement::Element, "other");
    // The end is cut from 1000 to the 16 characters present. The call still fails, because the
    // whole text includes the unclosed <q>.
    EXPECT_FALSE(xml.Parse(&other, 0, 1000));
}

}  // namespace
