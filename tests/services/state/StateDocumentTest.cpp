/*
 * Exercises the reading of saved plugin state, from raw bytes up to parameter values. The first
 * tests feed small hand-built texts to the XML nesting check and to the XML and JSON parsing
 * functions. The chunk tests wrap such texts in a binary header with chunkOf and expect
 * readStateChunk to give either a root element or null. The rest work on data that is already
 * parsed: FaceState moves its record between members and attributes, and the value tree test runs
 * against the parameters of a bare processor. Each test builds its own input, so none depends on
 * another having run.
 */
#include "shared/services/state/StateDocument.h"

#include "shared/services/state/FaceState.h"
#include "shared/services/state/SafeParsing.h"
#include "tests/support/BareProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace qel::plugin;

// All opening marks come before all closing ones, so depth is exactly the nesting reached: nested
// (2) gives <a><a></a></a>, and 0 gives an empty string. Brackets as marks make the same shape for
// JSON.
std::string nested (int depth, const std::string& open = "<a>", const std::string& close = "</a>")
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

// Puts whole pieces side by side, unlike nested. A balanced piece therefore adds no depth however
// often it is repeated, while a piece that leaves an element open adds one level each time.
std::string repeated (const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

bool xmlSafe (const std::string& s)
{
    return isXmlNestingSafe (s.data(), s.size());
}

// The limit is on elements open at the same time, not on their total: 64 nested pass and 65 fail,
// while 5000 siblings in one root pass because the depth there stays at 2. In the rows that hide a
// closing tag, each piece really leaves its element open, so 100 pieces are 100 levels deep,
// although a count that took the hidden </a> for real would see them as balanced.
TEST (XmlGuard, CountsOnlyOpenElements)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool safe;
    } cases[] = {
        {"64 nested", nested (64), true},
        {"65 nested", nested (65), false},
        {"siblings", "<r>" + repeated ("<x/>", 5000) + "</r>", true},
        {"declaration and comments", "<?xml version=\"1.0\"?><!-- c -->" + nested (64), true},
        {"'>' inside a quoted value", "<r a=\"x>y\" b='>'>" + nested (63) + "</r>", true},
        {"self-closing with a quoted '/>'", repeated ("<x a=\"/>\"/>", 100), true},
        // Markup that the parser skips must be skipped whole, or it hides the nesting behind it.
        {"quote inside a comment", "<!-- ' -->" + nested (100), false},
        {"closing tag inside a comment", repeated ("<a><!-- > </a> -->", 100), false},
        {"closing tag inside CDATA", repeated ("<a><![CDATA[ </a> ]]>", 100), false},
        {"document type", "<!DOCTYPE r [<!ENTITY e \"&e;\">]><r>&e;</r>", false},
        {"document type in lower case", "<!doctype r><r/>", false},
        // The parser would read a processing instruction inside an element, with text after it, for ever.
        {"processing instruction inside an element", "<r><?p?>text</r>", false},
        {"processing instruction after a damaged tag", "<r a=\"1\"x <?p?>=\"\">text</r>", false},
        {"processing instructions before the element", "<?xml version=\"1.0\"?><?p x?><r/>", true},
        // ... and would read past the end of a text that ends in a character reference, or of an unknown entity.
        {"character reference at the end", "<r>&#x41", false},
        {"unknown entity", "<r>&<a b=\"x;</r>", false},
        {"reference beyond Unicode", "<r>&#x110000;</r>", false},
        {"known references", "<r a=\"&#65;&amp;&QUOT;\">&#x42;&lt;&gt;&apos;</r>", true},
    };
    // EXPECT lets the remaining rows run after a failure, and the label tells which row it was.
    for (const auto& c : cases)
        EXPECT_EQ (xmlSafe (c.text), c.safe) << c.what;
}

// A refusal shows as a null result, be it for too much depth, for crossed tags as in <a><b></a>,
// or for broken text.
TEST (XmlGuard, SafeParsingRefusesWhatItCannotTrust)
{
    EXPECT_NE (parseXmlSafely (juce::String (nested (64))), nullptr);
    EXPECT_EQ (parseXmlSafely (juce::String (nested (65))), nullptr);
    EXPECT_EQ (parseXmlSafely ("<a><b></a>"), nullptr);
    // Each </a> sits inside a comment, so all 5000 elements are still open at the end.
    EXPECT_EQ (parseXmlSafely (juce::String (repeated ("<a><!-- > </a> -->", 5000))), nullptr);
    // Text that is not well-formed UTF-8 would make the parser read past its end; the framework's file reader
    // takes it for UTF-8 all the same.
    for (const std::string broken : {"<n<?\xc6?>", "<a b=\"\xf5", "<S><r></\xf0\xf0x>"})
        EXPECT_EQ (parseXmlSafely (juce::String::createStringFromData (broken.data(), int (broken.size()))), nullptr)
            << broken;
    // Well-formed characters of two and four bytes must still pass: the refusals above are about
    // broken sequences, not about every byte beyond ASCII.
    EXPECT_NE (parseXmlSafely (juce::String::fromUTF8 ("<a b=\"\xc3\xa9 \xf0\x9f\x8e\xb5\"/>")), nullptr);
}

// A void result stands for refusal in every row. In the single-quoted row, a scan that knew only
// double quotes would take the " inside '\"' for the start of a string and miss the 100 arrays
// after it. In the row with brackets in a string, the escaped quote must not end the string, or
// the brackets behind it would count as depth.
TEST (JsonGuard, TracksDepthOutsideStringsOfBothQuotes)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool parses;
    } cases[] = {
        {"64 arrays", nested (64, "[", "]"), true},
        {"65 arrays", nested (65, "[", "]"), false},
        {"65 objects", repeated ("{\"a\":", 65) + "1" + repeated ("}", 65), false},
        {"brackets in a string", "[\"[[[[[[[[\\\"[[[[\"]", true},
        {"single-quoted string hiding a quote", "['\"'," + nested (100, "[", "]") + "]", false},
        {"not JSON", "{nope", false},
        {"not well-formed UTF-8", "[\"\xc6\", 1]", false},
        {"well-formed UTF-8", "[\"\xc3\xa9\"]", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ (! parseJsonSafely (juce::String::createStringFromData (c.text.data(), int (c.text.size()))).isVoid(),
                   c.parses)
            << c.what;
}

// Lays out a chunk as two 32-bit integers, the text and a closing zero byte, so it holds 9 bytes
// more than the text. The length field is written as given and need not match the text, which lets
// the tests forge a wrong one.
juce::MemoryBlock chunkOf (const std::string& text, juce::int32 lengthField)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (lengthField);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

TEST (StateChunk, RefusesDamagedChunks)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS stateVersion=\"1\"/>";
    const auto good = chunkOf (xml, static_cast<juce::int32> (xml.size()));
    auto root = readStateChunk (good.getData(), static_cast<int> (good.getSize()));
    // The root is dereferenced from here on, so the test has to stop if there is none.
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("PARAMETERS"));

    // The framework's own writer produces what we read.
    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (*root, written);
    EXPECT_NE (readStateChunk (written.getData(), static_cast<int> (written.getSize())), nullptr);

    const auto longField = chunkOf (xml, 100000);
    EXPECT_NE (readStateChunk (longField.getData(), static_cast<int> (longField.getSize())), nullptr)
        << "a length beyond the chunk is cut to the chunk";

    EXPECT_EQ (readStateChunk (nullptr, 10), nullptr);
    EXPECT_EQ (readStateChunk (good.getData(), 0), nullptr);
    // Eight bytes cover just the two header integers and leave no room for any text.
    EXPECT_EQ (readStateChunk (good.getData(), 8), nullptr);
    // Header and text are sound here, and only the length is wrong. The smallest 32-bit value is
    // included because it has no positive counterpart, so negating it would overflow.
    for (juce::int32 field : {0, std::numeric_limits<juce::int32>::min()})
    {
        const auto bad = chunkOf (xml, field);
        EXPECT_EQ (readStateChunk (bad.getData(), static_cast<int> (bad.getSize())), nullptr) << field;
    }
    juce::MemoryBlock huge (maxParsedBytes + 1, true);
    EXPECT_EQ (readStateChunk (huge.getData(), static_cast<int> (huge.getSize())), nullptr);
}

// The length field of 1000 reaches beyond the whole chunk, so it is the zero byte placed after the
// closing tag that ends the text. The byte f5 cannot occur in UTF-8, so reading on past that zero
// would spoil the result.
TEST (StateChunk, TextEndsAtItsFirstZeroByteAndMustBeUtf8)
{
    const std::string xml = "<PARAMETERS stateVersion=\"1\"/>";
    auto withTail = chunkOf (xml + '\0' + "\xf5 what follows the text is never read", 1000);
    EXPECT_NE (readStateChunk (withTail.getData(), static_cast<int> (withTail.getSize())), nullptr);

    // These rows hold their bad bytes before any zero: an f5 at the very end, two ff bytes inside
    // a value, and a three-byte character with only two of its bytes.
    for (const std::string broken : {"<PARAMETERS a=\"\xf5", "<PARAMETERS a=\"\xff\xff\"/>", "<P\xe2\x82/>"})
    {
        const auto chunk = chunkOf (broken, static_cast<juce::int32> (broken.size()));
        EXPECT_EQ (readStateChunk (chunk.getData(), static_cast<int> (chunk.getSize())), nullptr) << broken;
    }
}

TEST (StateChunk, HeaderBytesAreNoMarkupAndBinaryAttributesAreDropped)
{
    // A length field whose bytes read as "<'" would open a quote that hides the nesting after it.
    const std::string deep = nested (100);
    // Stored low byte first, the field gives the bytes 3c 27 00 00. Read as a length it is 10044,
    // more than the 700 bytes of text, so the text is not cut short and its 100 levels are what
    // gets refused.
    const auto chunk = chunkOf (deep, 0x273c);
    EXPECT_EQ (readStateChunk (chunk.getData(), static_cast<int> (chunk.getSize())), nullptr);

    const std::string xml = "<PARAMETERS base64:x=\"-1.\"><PARAM id=\"a\" value=\"1\" base64:y=\"-1.\"/></PARAMETERS>";
    const auto withBlobs = chunkOf (xml, static_cast<juce::int32> (xml.size()));
    auto root = readStateChunk (withBlobs.getData(), static_cast<int> (withBlobs.getSize()));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumAttributes(), 0);
    // The child had three attributes and loses only the base64 one; id and value stay.
    EXPECT_EQ (root->getChildElement (0)->getNumAttributes(), 2);
    EXPECT_TRUE (juce::ValueTree::fromXml (*root).isValid());
}

// Sizes are taken over together or not at all, and their attributes leave the element in either
// case. The closing round trip uses a different number for each size, so a height mixed up with a
// base height would show.
TEST (FaceState, SavesAndRestoresOnlyWholeValidRecords)
{
    FaceState face;
    juce::XmlElement empty ("PARAMETERS");
    face.saveTo (empty);
    EXPECT_EQ (empty.getNumAttributes(), 0) << "nothing saved writes nothing";

    struct Case
    {
        const char* what;
        const char* width;
        const char* theme;
        int expectedWidth;
        const char* expectedTheme;
    } cases[] = {
        {"valid", "900", "onyx", 900, "onyx"},
        {"largest", "16384", "a-b", 16384, "a-b"},
        {"too small", "49", "Onyx", 800, "paper"},
        {"too large", "16385", "onyx2", 800, "paper"},
        {"not a number", "wide", "abcdefghijklmnopqrstuvwxy", 800, "paper"},
        {"leading blanks and a tail", "  +901px", "", 901, "paper"},
    };
    // Each row starts from a record of known values, so a width of 800 and the theme paper mean
    // that nothing was taken over. Only width and theme vary; the other three sizes are valid in
    // every row. The last row shows that the theme is judged apart from the sizes: 901 is accepted
    // while the empty theme leaves paper in place.
    for (const auto& c : cases)
    {
        FaceState record;
        record.width = 800;
        record.height = 500;
        record.baseWidth = 800;
        record.baseHeight = 500;
        record.theme = "paper";
        juce::XmlElement root ("PARAMETERS");
        root.setAttribute ("faceWidth", c.width);
        root.setAttribute ("faceHeight", "600");
        root.setAttribute ("faceBaseWidth", "1000");
        root.setAttribute ("faceBaseHeight", "700");
        root.setAttribute ("faceTheme", c.theme);
        record.restoreFrom (root);
        EXPECT_EQ (record.width, c.expectedWidth) << c.what;
        // An expected width of 800 marks a refused row, where one bad width must also keep the
        // valid base width of 1000 out.
        EXPECT_EQ (record.baseWidth, c.expectedWidth == 800 ? 800 : 1000) << c.what;
        EXPECT_EQ (record.theme, juce::String (c.expectedTheme)) << c.what;
        EXPECT_EQ (root.getNumAttributes(), 0) << c.what;
    }

    FaceState saved;
    saved.width = 1200;
    saved.height = 760;
    saved.baseWidth = 1000;
    saved.baseHeight = 640;
    saved.theme = "onyx";
    juce::XmlElement root ("PARAMETERS");
    saved.saveTo (root);
    FaceState restored;
    restored.restoreFrom (root);
    EXPECT_EQ (restored.height, 760);
    EXPECT_EQ (restored.baseHeight, 640);
    EXPECT_EQ (restored.theme, "onyx");
}

// Gives the parameter state a processor to belong to. layout() is static because it is called
// while the object is still being built.
struct Processor : public kestrune::test::BareProcessor
{
    juce::AudioProcessorValueTreeState state{*this, nullptr, "PARAMETERS", layout()};

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        // The defaults, 1.8 and 12, are the values that non-finite input is expected to fall back
        // to.
        l.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"decay", 1}, "Decay", juce::NormalisableRange<float> (0.4f, 5.0f, 0.0f, 0.4f), 1.8f));
        l.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"bits", 1}, "Bits", 1, 16, 12));
        return l;
    }

    const juce::String getName() const override { return "test"; }
};

// Only children whose id belongs to a known parameter get a default. The unknown id "gone" keeps
// its infinity, and a finite value stays even when it lies outside the range.
TEST (StateDocument, NonFiniteValuesBecomeDefaultsAndOthersStay)
{
    Processor p;
    auto tree = copyStateWithVersion (p.state);
    EXPECT_EQ (static_cast<int> (tree.getProperty ("stateVersion")), 1);

    // A ValueTree is a handle to shared data, so setting a property on the returned child changes
    // the tree itself.
    auto param = [&tree] (const char* id) { return tree.getChildWithProperty ("id", id); };
    param ("decay").setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    param ("bits").setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    juce::ValueTree stray ("PARAM");
    stray.setProperty ("id", "gone", nullptr).setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    tree.appendChild (stray, nullptr);
    // This child has neither id nor value and must not disturb the handling of the others.
    juce::ValueTree outOfRange ("PARAM");
    tree.appendChild (outOfRange, nullptr);

    restoreParameterValues (tree, p.state);
    // The default is the float 1.8f, which is not exactly 1.8 as a double, hence the tolerance; 12
    // can be compared exactly.
    EXPECT_NEAR (static_cast<double> (param ("decay").getProperty ("value")), 1.8, 1e-5);
    EXPECT_EQ (static_cast<double> (param ("bits").getProperty ("value")), 12.0);
    EXPECT_TRUE (std::isinf (static_cast<double> (param ("gone").getProperty ("value"))));

    // 99 is far above the maximum of 5.
    param ("decay").setProperty ("value", 99.0, nullptr);
    restoreParameterValues (tree, p.state);
    EXPECT_EQ (static_cast<double> (param ("decay").getProperty ("value")), 99.0)
        << "finite values are left to the framework";
}

// A bad name is dropped whole and not trimmed to its good part: "onyx2" gives an empty string, not
// "onyx". The last row is made of lower-case letters only and fails by its length of 25.
TEST (StateDocument, ThemeNames)
{
    EXPECT_EQ (cleanThemeName ("onyx"), "onyx");
    EXPECT_EQ (cleanThemeName ("high-contrast"), "high-contrast");
    for (const char* bad : {"", "Onyx", "onyx2", "on yx", "abcdefghijklmnopqrstuvwxy"})
        EXPECT_EQ (cleanThemeName (bad), "") << bad;
}
} // namespace
