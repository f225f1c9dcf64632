/*
 * Tests the shared processor base through a small product that logs the hooks it receives. Saved
 * state travels as a chunk: a magic number, a length, XML text and a closing zero byte. On restore
 * the product first takes its own child elements, then the tree is migrated and installed, and
 * last the product is told that the restore is done. Selection and face travel on the same root
 * element but stay out of the parameter tree. Every test makes a home folder first, because the
 * processor's preset folder lies below it.
 */
#include "shared/services/processor/ProcessorBase.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace qel::plugin;

juce::AudioProcessorValueTreeState::ParameterLayout testLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"gain", 1}, "Gain",
                                                        juce::NormalisableRange<float> (-60.0f, 12.0f), 0.0f));
    l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"mode", 1}, "Mode",
                                                         juce::StringArray{"A", "B", "C"}, 0));
    l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"on", 1}, "On", true));
    l.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"steps", 1}, "Steps", 1, 16, 4));
    return l;
}

// The text begins right after the opening delimiter, because an XML declaration must be the very
// first thing in a document.
const char* const initPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<PARAMETERS stateVersion="1"><PARAM id="gain" value="-6.0"/><PARAM id="mode" value="2"/></PARAMETERS>)";

FactoryPresetTable tableWith (bool withInit)
{
    FactoryPresetTable table;
    if (withInit)
    {
        table.fileNames = {"Init.xml"};
        table.resourceNames = {"Init_xml"};
        table.count = 1;
    }
    // Finds Init_xml whatever withInit says; without the flag the table just does not list it. The
    // size comes from strlen, so it leaves out the closing zero.
    table.getNamedResource = [] (const char* name, int& numBytes) -> const char*
    {
        numBytes = std::string (name) == "Init_xml" ? static_cast<int> (std::strlen (initPreset)) : 0;
        return numBytes > 0 ? initPreset : nullptr;
    };
    return table;
}

/** A product with a root property and a child element of its own, which records the hooks it sees. */
struct TestProduct : ProcessorBase
{
    explicit TestProduct (bool withInit = true, ProcessorKind kind = ProcessorKind::audioEffect)
        : ProcessorBase ({"Test Product", "test-product", kind}, testLayout(), tableWith (withInit))
    {
        parameterState().state.setProperty ("song", "abc", nullptr);
        // The base's constructor could not make this call: its virtual calls would not reach the
        // hooks below, and log would not exist yet.
        loadInitPreset();
    }

    void set (const char* id, float plain)
    {
        auto* p = parameterState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    float plain (const char* id) { return *parameterState().getRawParameterValue (id); }

    void addStateChildren (juce::XmlElement& root) override
    {
        root.createNewChildElement ("Loop")->setAttribute ("n", loop);
    }
    void takeStateChildren (juce::XmlElement& root) override
    {
        log.push_back ("take");
        // The child is removed as well as read, and true deletes the element. What stays under the
        // root goes on into the tree that migrateState() is given, where sawLoopChild records
        // whether a Loop got that far. Without a Loop, takenLoop keeps its value.
        if (auto* child = root.getChildByName ("Loop"))
        {
            takenLoop = child->getIntAttribute ("n");
            root.removeChildElement (child, true);
        }
    }
    juce::ValueTree migrateState (const juce::ValueTree& tree) override
    {
        // The flag is part of the log text, so the tests pin down when isRestoringState() is true:
        // during migrate and replaced, but no longer when installed is called.
        log.push_back (isRestoringState() ? "migrate (restoring)" : "migrate");
        sawLoopChild = tree.getChildWithName ("Loop").isValid();
        return tree;
    }
    void stateReplaced() override { log.push_back (isRestoringState() ? "replaced (restoring)" : "replaced"); }
    void stateInstalled() override { log.push_back (isRestoringState() ? "installed (restoring)" : "installed"); }
    void stateRestored() override { log.push_back ("restored"); }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int loop = 5, takenLoop = -1;
    bool sawLoopChild = false;
    std::vector<std::string> log;
};

/** Makes the processors constructed in its scope believe that a plug-in wrapper created them. */
struct AsIfInAWrapper
{
    // AudioProcessor's constructor reads this setting, which holds until it is set again. The
    // destructor therefore puts it back, or processors made after the scope would load Init too.
    AsIfInAWrapper() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3); }
    ~AsIfInAWrapper() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

juce::String chunkText (const juce::MemoryBlock& chunk)
{
    // Skips the 8 header bytes and leaves out the closing zero: a chunk of 109 bytes holds 100
    // bytes of text. The chunk must have at least 9 bytes.
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8,
                                   static_cast<int> (chunk.getSize()) - 9);
}

juce::MemoryBlock chunkOf (const std::string& xml)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.size()));
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    // The stream may enlarge the block ahead of what it writes. flush() trims it to the exact
    // size, and this has to happen before the block is returned, as the tests pass its size on.
    out.flush();
    return chunk;
}

TEST (ProcessorBase, IdentityBusesAndTheOneProgram)
{
    const kestrune::test::TestHome home;
    TestProduct effect;
    EXPECT_EQ (effect.getName(), "Test Product");
    EXPECT_EQ (effect.productSlug(), "test-product");
    EXPECT_EQ (effect.getNumPrograms(), 1);
    EXPECT_EQ (effect.getCurrentProgram(), 0);
    EXPECT_EQ (effect.getProgramName (0), "Default") << "an empty name fails the VST3 validator";
    EXPECT_FALSE (effect.acceptsMidi() || effect.producesMidi() || effect.isMidiEffect());
    EXPECT_EQ (effect.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (effect.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (effect.getTotalNumInputChannels(), 2);
    EXPECT_EQ (effect.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (effect.parameterState().state.getType().toString(), "PARAMETERS");
    EXPECT_TRUE (effect.presetStore().userFolder().isAChildOf (home.folder())) << "presets go below the home folder";
    EXPECT_EQ (effect.presetStore().userFolder().getParentDirectory().getFileName(), "Test Product");

    TestProduct generator (true, ProcessorKind::midiGenerator);
    EXPECT_TRUE (generator.acceptsMidi() && generator.producesMidi() && generator.isMidiEffect());
    EXPECT_EQ (generator.getBusCount (true), 0);
    EXPECT_EQ (generator.getTotalNumOutputChannels(), 2);

    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // The effect needs a mono or stereo input and an output that is no narrower. The generator
    // takes no input and accepts up to two output channels, even none. So stereo to mono fails for
    // both: the output is too narrow for the one, and the other may not have an input.
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool effect, generator;
    } cases[] = {
        {"mono to mono", layout (Set::mono(), Set::mono()), true, false},
        {"mono to stereo", layout (Set::mono(), Set::stereo()), true, false},
        {"stereo to stereo", layout (Set::stereo(), Set::stereo()), true, false},
        {"stereo to mono", layout (Set::stereo(), Set::mono()), false, false},
        {"no input", layout (Set::disabled(), Set::stereo()), false, true},
        {"no input, mono", layout (Set::disabled(), Set::mono()), false, true},
        {"nothing at all", layout (Set::disabled(), Set::disabled()), false, true},
        {"surround out", layout (Set::stereo(), Set::create5point1()), false, false},
        {"no input, surround out", layout (Set::disabled(), Set::create5point1()), false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (effect.isBusesLayoutSupported (c.layout), c.effect) << c.what;
        EXPECT_EQ (generator.isBusesLayoutSupported (c.layout), c.generator) << c.what;
    }
}

TEST (ProcessorBase, InitIsLoadedOnlyInsideAWrapper)
{
    const kestrune::test::TestHome home;
    {
        TestProduct outside;
        EXPECT_EQ (outside.plain ("gain"), 0.0f) << "outside a wrapper the layout's defaults stay";
        EXPECT_EQ (outside.presetStore().currentPresetName(), "");
        EXPECT_TRUE (outside.log.empty());
    }
    // The wrapper type is read during construction, so this object has to come after outside and
    // before inside. It stays in force for the rest of the test, so withoutInit shows that a
    // wrapper without an Init preset leaves the defaults.
    const AsIfInAWrapper wrapper;
    {
        TestProduct inside;
        EXPECT_FLOAT_EQ (inside.plain ("gain"), -6.0f);
        EXPECT_EQ (inside.plain ("mode"), 2.0f);
        EXPECT_EQ (inside.presetStore().currentPresetName(), "Init");
        // Compared with a restored state, "take" and "restored" are absent: loading a preset calls
        // neither of those hooks.
        EXPECT_EQ (inside.log, (std::vector<std::string>{"migrate (restoring)", "replaced (restoring)", "installed"}))
            << "a preset is installed through the same steps as a state";
    }
    {
        TestProduct withoutInit (false);
        EXPECT_EQ (withoutInit.plain ("gain"), 0.0f);
        EXPECT_EQ (withoutInit.presetStore().currentPresetName(), "");
    }
}

TEST (ProcessorBase, StateRoundTripsInTheDocumentsOrder)
{
    const kestrune::test::TestHome home;
    TestProduct source;
    source.set ("gain", -12.5f);
    source.set ("mode", 1);
    source.set ("on", 0);
    source.set ("steps", 7);
    // Saved after the parameters are set, so the preset holds the same values as the state. Both
    // products share one home, so target's store can find the file and compare itself with it.
    ASSERT_TRUE (source.presetStore().saveUser (juce::String::fromUTF8 ("Résumé — 夜")).wasOk());
    source.faceState().width = 1200;
    source.faceState().height = 700;
    source.faceState().baseWidth = 1000;
    source.faceState().baseHeight = 600;
    source.faceState().theme = "onyx";
    source.loop = 9;

    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    // Stops here on a short chunk, since the size is unsigned and size - 9 would wrap round to a
    // huge number.
    ASSERT_GT (chunk.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u) << "\"VC2!\"";
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto text = chunkText (chunk);
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "a single line";
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS "));
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    const juce::StringArray expectedOrder{"song",       "stateVersion",  "presetKind",     "presetName", "faceWidth",
                                          "faceHeight", "faceBaseWidth", "faceBaseHeight", "faceTheme"};
    ASSERT_EQ (root->getNumAttributes(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (root->getAttributeName (i), expectedOrder[i]);
    EXPECT_EQ (root->getStringAttribute ("presetName"), juce::String::fromUTF8 ("Résumé — 夜"));
    // Four PARAM elements, one for each parameter, and the Loop, which is therefore at index 4.
    EXPECT_EQ (root->getNumChildElements(), 5);
    EXPECT_EQ (root->getChildElement (4)->getTagName(), "Loop") << "product children come last";

    TestProduct target;
    target.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (target.log, (std::vector<std::string>{"take", "migrate (restoring)", "replaced (restoring)", "installed",
                                                     "restored"}));
    EXPECT_FALSE (target.sawLoopChild) << "product children never reach the tree";
    EXPECT_EQ (target.takenLoop, 9);
    EXPECT_FLOAT_EQ (target.plain ("gain"), -12.5f);
    EXPECT_EQ (target.plain ("mode"), 1.0f);
    EXPECT_EQ (target.plain ("on"), 0.0f);
    EXPECT_EQ (target.plain ("steps"), 7.0f);
    EXPECT_EQ (target.presetStore().currentKind(), PresetKind::user);
    EXPECT_EQ (target.presetStore().currentPresetName(), juce::String::fromUTF8 ("Résumé — 夜"));
    EXPECT_EQ (target.faceState().width, 1200);
    EXPECT_EQ (target.faceState().baseHeight, 600);
    EXPECT_EQ (target.faceState().theme, "onyx");

    const auto& tree = target.parameterState().state;
    EXPECT_EQ (tree.getProperty ("song").toString(), "abc");
    EXPECT_EQ (static_cast<int> (tree.getProperty ("stateVersion")), 1);
    // Left in the tree, these would get into every preset text, as that is made from the tree with
    // its properties.
    for (const char* gone : {"presetKind", "presetName", "faceWidth", "faceTheme"})
        EXPECT_FALSE (tree.hasProperty (gone)) << gone;
    EXPECT_FALSE (target.presetStore().modifiedReason().isNotEmpty()) << "the restored state equals its preset";

    // The preset text holds the tree with its product property, but neither selection, face nor product children.
    const auto preset = juce::parseXML (target.presetStore().presetXml());
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("song"), "abc");
    EXPECT_FALSE (preset->hasAttribute ("presetName") || preset->hasAttribute ("faceWidth"));
    EXPECT_EQ (preset->getChildByName ("Loop"), nullptr);
}

TEST (ProcessorBase, SavesNoSelectionOrFaceWhenThereIsNone)
{
    const kestrune::test::TestHome home;
    TestProduct product;
    // A width of 0 stands for no face, and the base width of 1000 is then not saved either.
    product.faceState().width = 0;
    product.faceState().baseWidth = 1000;
    juce::MemoryBlock chunk;
    product.getStateInformation (chunk);
    const auto root = juce::parseXML (chunkText (chunk));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumAttributes(), 2) << "song and stateVersion only";
}

TEST (ProcessorBase, RestoringRepairsNonFiniteValuesAndAcceptsALowerCaseRoot)
{
    const kestrune::test::TestHome home;
    TestProduct product;
    // Moves gain and steps away from 0 and 16, so those results must come from the repair and the
    // clamp and not from values left in place.
    product.set ("gain", 6.0f);
    product.set ("steps", 9.0f);
    const auto chunk = chunkOf (R"(<parameters><PARAM id="gain" value="nan"/><PARAM id="steps" value="99"/>)"
                                R"(<PARAM id="mode" value="1"/></parameters>)");
    product.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (product.plain ("gain"), 0.0f) << "not a number: the default";
    EXPECT_EQ (product.plain ("steps"), 16.0f) << "finite but out of range: clamped";
    EXPECT_EQ (product.plain ("mode"), 1.0f);
}

TEST (ProcessorBase, AParameterThatTheStateDoesNotNameKeepsItsValue)
{
    const kestrune::test::TestHome home;
    TestProduct product;
    product.set ("gain", 6.0f);
    product.set ("steps", 9.0f);
    // Names mode alone. Gain and steps stand at 6 and 9, not at their defaults of 0 and 4, so a
    // restore that reset unnamed parameters would fail.
    const auto chunk = chunkOf (R"(<PARAMETERS><PARAM id="mode" value="1"/></PARAMETERS>)");
    product.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (product.plain ("mode"), 1.0f);
    EXPECT_EQ (product.plain ("gain"), 6.0f);
    EXPECT_EQ (product.plain ("steps"), 9.0f);
}

TEST (ProcessorBase, ADamagedChunkChangesNothing)
{
    const kestrune::test::TestHome home;
    // Carries a gain, a selection and a face, so whatever a refused chunk lets through has a value
    // to show up in.
    const std::string good = R"(<PARAMETERS presetKind="user" presetName="X" faceWidth="900" faceHeight="600" )"
                             R"(faceBaseWidth="900" faceBaseHeight="600" faceTheme="onyx">)"
                             R"(<PARAM id="gain" value="-30"/></PARAMETERS>)";
    const auto withLength = [&good] (int length)
    {
        auto chunk = chunkOf (good);
        // Word 1 is the length field at bytes 4 to 7. It is swapped on big-endian machines only,
        // as the chunk is little-endian; the text behind it stays whole.
        static_cast<juce::uint32*> (chunk.getData())[1] =
            juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (length));
        return chunk;
    };
    std::string deep = "<PARAMETERS>";
    for (int i = 0; i < 70; ++i)
        deep += "<a>";

    // "Eight bytes" is the header with no text. "Cut short" keeps 60 - 8 = 52 bytes of text, which
    // end inside the word faceWidth, so the root's start tag is never closed. The smallest int
    // plus 5 gives the length 0x80000005, which is negative when read as a signed number.
    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    } cases[] = {
        {"empty", {}},
        {"eight bytes", juce::MemoryBlock (chunkOf (good).getData(), 8)},
        {"wrong magic",
         [&good]
         {
             auto c = chunkOf (good);
             static_cast<char*> (c.getData())[0] = 'X';
             return c;
         }()},
        {"length 0", withLength (0)},
        {"length with its top bit set", withLength (std::numeric_limits<int>::min() + 5)},
        {"cut short", juce::MemoryBlock (chunkOf (good).getData(), 60)},
        {"another root", chunkOf (R"(<STATE><PARAM id="gain" value="-30"/></STATE>)")},
        {"nested too deep", chunkOf (deep)},
        {"not xml", chunkOf ("PARAMETERS gain=-30")},
        {"over 32 MiB",
         []
         {
             // 0x2000001 is one byte more than 32 MiB.
             juce::MemoryBlock c (0x2000001, true);
             return c;
         }()},
    };

    for (auto& c : cases)
    {
        // A new product for each case, so nothing carries over from one to the next. A gain of 3
        // is neither the default 0 nor the -30 that the good text holds.
        TestProduct product;
        product.set ("gain", 3.0f);
        product.setStateInformation (c.chunk.getData(), static_cast<int> (c.chunk.getSize()));
        EXPECT_EQ (product.plain ("gain"), 3.0f) << c.what;
        EXPECT_EQ (product.presetStore().currentPresetName(), "") << c.what;
        EXPECT_EQ (product.faceState().width, 0) << c.what;
        EXPECT_EQ (product.faceState().theme, "") << c.what;
        // An empty log means that the chunk was refused before takeStateChildren(), so the
        // product's hooks do not see damaged data.
        EXPECT_TRUE (product.log.empty()) << c.what;
    }

    // The same text, undamaged, is taken whole; a length beyond the data is cut to it.
    for (auto chunk : {chunkOf (good), withLength (1000000)})
    {
        // The claimed length of 1000000 goes beyond the data, but the text is complete, which sets
        // this chunk apart from "cut short". Both chunks must therefore give the same result.
        TestProduct product;
        product.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        EXPECT_EQ (product.plain ("gain"), -30.0f);
        EXPECT_EQ (product.presetStore().currentPresetName(), "X");
        EXPECT_EQ (product.faceState().width, 900);
        EXPECT_EQ (product.faceState().theme, "onyx");
    }
}
} // namespace
