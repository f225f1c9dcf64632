/*
 * Builds one list of embedded and on-disk presets and moves values between them and the live
 * parameter tree. Loading goes through readPreset, which accepts a root only when its tag is the
 * tree's type; load then installs the values and select records the name. Saving and deleting
 * change the file first and then scan the folder again, which also invalidates the match cache.
 * Host threads share the selected kind and name, so these are accessed under selectionLock, while
 * the user names have no lock and belong to the message thread.
 */
#include "PresetStore.h"

#include "PresetNames.h"
#include "shared/services/state/ApplicationFiles.h"
#include "shared/services/state/SafeParsing.h"
#include "shared/services/state/StateDocument.h"

#include <algorithm>

namespace qel::plugin
{
namespace
{
    constexpr int maxRestoredNameLength = 256;
    constexpr const char* presetExtension = ".xml";

    const char* kindWord (PresetKind kind)
    {
        return kind == PresetKind::user ? "user" : "factory";
    }

    /** The preset file format: the framework's default text format with single line feeds. */
    juce::String presetText (const juce::XmlElement& root)
    {
        auto format = juce::XmlElement::TextFormat();
        format.newLineChars = "\n";
        return root.toString (format);
    }

    // The last part must match as a whole: "delay.level" is excluded, "delay.prelevel" is not. An
    // identifier without a dot is compared in full.
    bool isExcludedFromRandom (const juce::String& id)
    {
        if (id.startsWith ("eq.") || id.contains (".band."))
            return true;
        const auto last = id.fromLastOccurrenceOf (".", false, false);
        for (const char* kept : {"ingain", "outgain", "level", "dry", "grains", "pmix", "dmix", "rmix"})
            if (last == kept)
                return true;
        return false;
    }

    // One generator per thread, so calls on different threads need no lock. The reference must not
    // be passed to another thread.
    juce::Random& threadRandom()
    {
        thread_local juce::Random random; // seeded from the clock and the system on first use
        return random;
    }
} // namespace

juce::StringArray PresetStore::scanFactoryPresets (const FactoryPresetTable& table)
{
    juce::StringArray names;
    // A negative count becomes 0 before the cast, which would otherwise make it huge. The shorter
    // of count and table wins: a count of 5 with 3 file names lists 3.
    const auto count = std::min (static_cast<std::size_t> (std::max (table.count, 0)), table.fileNames.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto fileName = juce::String::fromUTF8 (table.fileNames[i]);
        // A missing separator leaves the text whole, so "pads/Warm.v2.xml" and "Warm.v2.xml" both
        // give "Warm.v2". Every entry is added, even if its name comes out empty, because
        // readFactoryPreset uses a name's position as its index into the table.
        names.add (fileName.fromLastOccurrenceOf ("/", false, false)
                       .fromLastOccurrenceOf ("\\", false, false)
                       .upToLastOccurrenceOf (".", false, false));
    }
    return names;
}

// Members are initialised in the order the class declares them: factoryTable must come before
// factoryNames, which is read from the member because the parameter has been moved from by then.
// The body needs both folder members for userFolder.
PresetStore::PresetStore (juce::AudioProcessorValueTreeState& state, juce::String folderName, FactoryPresetTable table,
                          juce::File maker)
    : treeState (state)
    , stateTag (state.state.getType().toString())
    , productFolder (std::move (folderName))
    , applicationFolder (std::move (maker))
    , factoryTable (std::move (table))
    , factoryNames (scanFactoryPresets (factoryTable))
{
    if (const auto folder = userFolder(); folder != juce::File())
        folder.createDirectory(); // a failure shows later, when saving
    scanUserPresets();
}

juce::File PresetStore::userFolder() const
{
    if (applicationFolder == juce::File())
        return {};
    return applicationFolder.getChildFile (productFolder).getChildFile ("Presets");
}

void PresetStore::scanUserPresets()
{
    juce::Array<juce::File> files;
    if (const auto folder = userFolder(); folder.isDirectory())
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (file.getFileName().endsWithIgnoreCase (presetExtension))
                files.add (file);

    // Byte order first, so that names equal but for case keep a fixed order.
    std::sort (files.begin(), files.end(),
               [] (const auto& a, const auto& b) { return a.getFileName().compare (b.getFileName()) < 0; });
    // Being stable, this sort leaves names that differ only in case in byte order: "bass.xml",
    // "Alto.xml", "Bass.xml" end up as Alto, Bass, bass, whatever order the system listed them in.
    std::stable_sort (files.begin(), files.end(),
                      [] (const auto& a, const auto& b)
                      { return a.getFileName().compareIgnoreCase (b.getFileName()) < 0; });

    userNames.clear();
    for (const auto& file : files)
        if (const auto name = file.getFileNameWithoutExtension(); name.isNotEmpty())
            userNames.add (name);

    // Snapshots taken before this scan may describe a file that has since been deleted or
    // overwritten.
    matchCacheValid = false;
}

std::unique_ptr<juce::XmlElement> PresetStore::readFactoryPreset (const juce::String& name) const
{
    // The position in factoryNames is also the index into resourceNames. If two entries share a
    // name, the first is found. The two table vectors may differ in length, hence the separate
    // bound check.
    const int index = factoryNames.indexOf (name);
    if (index < 0 || ! factoryTable.getNamedResource ||
        static_cast<std::size_t> (index) >= factoryTable.resourceNames.size())
        return nullptr;

    int numBytes = 0;
    const char* data =
        factoryTable.getNamedResource (factoryTable.resourceNames[static_cast<std::size_t> (index)], numBytes);
    if (data == nullptr || numBytes < 1)
        return nullptr;

    auto root = parseXmlSafely (juce::String::fromUTF8 (data, numBytes));
    if (root != nullptr)
        dropBinaryAttributes (*root);
    return root;
}

std::unique_ptr<juce::XmlElement> PresetStore::readUserPreset (const juce::String& name) const
{
    // An unusable name or an unknown folder gives an empty File, which does not exist and so ends
    // here. The size is checked before loading, so an oversized file is never read into memory.
    const auto file = presetFileIn (userFolder(), name);
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxParsedBytes))
        return nullptr;

    auto root = parseXmlSafely (file.loadFileAsString());
    if (root != nullptr)
        dropBinaryAttributes (*root);
    return root;
}

std::unique_ptr<juce::XmlElement> PresetStore::readPreset (PresetKind kind, const juce::String& name) const
{
    auto root = kind == PresetKind::user ? readUserPreset (name) : readFactoryPreset (name);
    // XML that parses but has another root tag is refused here, before load has touched the live
    // state.
    if (root == nullptr || ! root->hasTagName (stateTag))
        return nullptr;
    return root;
}

bool PresetStore::load (PresetKind kind, const juce::String& name)
{
    const auto root = readPreset (kind, name);
    if (root == nullptr)
        return false;

    // The hook, when set, takes over the whole installation. ProcessorBase uses it to add its
    // lock, restoring flag and migration, which the plain replaceState below does not have.
    const auto tree = restoreParameterValues (juce::ValueTree::fromXml (*root), treeState);
    if (applyLoadedState)
        applyLoadedState (tree);
    else
        treeState.replaceState (tree);

    // Reached only after the tree is installed, so a preset that cannot be read leaves the former
    // selection in place.
    select (kind, name);
    return true;
}

void PresetStore::select (PresetKind kind, const juce::String& name)
{
    {
        // Kind and name change under one lock, so no reader can pair the new kind with the old
        // name.
        const juce::SpinLock::ScopedLockType hold (selectionLock);
        selectedKind = kind;
        selectedName = name;
    }
    selectionChanged.store (true);
}

void PresetStore::saveSelectionTo (juce::XmlElement& root) const
{
    const juce::SpinLock::ScopedLockType hold (selectionLock);
    // No attributes are written without a selection. restoreSelectionFrom reads their absence as
    // an empty name and so clears the selection again.
    if (selectedName.isEmpty())
        return;
    root.setAttribute ("presetKind", kindWord (selectedKind));
    root.setAttribute ("presetName", selectedName);
}

void PresetStore::restoreSelectionFrom (juce::XmlElement& root)
{
    const auto kindText = root.getStringAttribute ("presetKind");
    // The length is cut before cleaning, so the text from a saved state stays within 256
    // characters however long the attribute is.
    const auto name = cleanPresetName (root.getStringAttribute ("presetName").substring (0, maxRestoredNameLength));
    // The attributes leave the root because the caller turns the same root into the parameter
    // tree, where they would otherwise stay as properties.
    root.removeAttribute ("presetKind");
    root.removeAttribute ("presetName");

    const bool isUser = kindText == "user";
    // A factory name must be in the list, which is constant and can be read from any thread. A
    // user name is accepted unchecked, since userNames belongs to the message thread and a host
    // may restore on another. A refused name still calls select, with an empty name, so the old
    // selection does not survive a restore.
    const bool accepted = name.isNotEmpty() && (isUser || (kindText == "factory" && factoryNames.contains (name)));
    select (isUser ? PresetKind::user : PresetKind::factory, accepted ? name : juce::String());
}

PresetKind PresetStore::currentKind() const
{
    const juce::SpinLock::ScopedLockType hold (selectionLock);
    return selectedKind;
}

juce::String PresetStore::currentPresetName() const
{
    const juce::SpinLock::ScopedLockType hold (selectionLock);
    return selectedName;
}

std::vector<std::pair<PresetKind, juce::String>> PresetStore::stepOrder() const
{
    std::vector<std::pair<PresetKind, juce::String>> order;
    order.reserve (static_cast<std::size_t> (factoryNames.size() + userNames.size()));
    for (const auto& name : factoryNames)
        order.emplace_back (PresetKind::factory, name);
    for (const auto& name : userNames)
        order.emplace_back (PresetKind::user, name);
    return order;
}

void PresetStore::step (int delta)
{
    const auto order = stepOrder();
    if (order.empty())
        return;
    const int count = static_cast<int> (order.size());

    PresetKind kind;
    juce::String name;
    {
        // Both fields are copied in one hold, and the lock is released before load, whose call to
        // select takes it again. A spin lock is not re-entrant, so holding it until then would
        // hang.
        const juce::SpinLock::ScopedLockType hold (selectionLock);
        kind = selectedKind;
        name = selectedName;
    }

    // Start for when nothing is selected or the selected preset is no longer listed: backwards
    // begins at the last entry, anything else at the first.
    int index = delta < 0 ? count - 1 : 0;
    if (name.isNotEmpty())
    {
        const auto current =
            std::find_if (order.begin(), order.end(),
                          [&] (const auto& entry) { return entry.first == kind && entry.second == name; });
        if (current != order.end())
        {
            // The step is reduced first, so that no sum can overflow.
            const int i = static_cast<int> (current - order.begin());
            // The remainder can be negative in C++, so count is added before the last reduction.
            // With 5 presets, i = 1 and delta = -7: -7 % 5 is -2, the sum is -1, and -1 + 5 gives
            // index 4.
            index = ((i + delta % count) % count + count) % count;
        }
    }
    const auto& [stepKind, stepName] = order[static_cast<std::size_t> (index)];
    load (stepKind, stepName);
}

void PresetStore::randomize (float amount)
{
    auto& random = threadRandom();
    // Called once per run, before the loop, so the product can choose values that belong together.
    const auto fixed = randomiser ? randomiser (random) : std::map<juce::String, float>();

    for (auto* parameter : treeState.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->getParameterID();

        // The order of the tests is the precedence: the product's own values apply to any ranged
        // parameter, then everything but float parameters is skipped, then pinned values, then
        // exclusions. A pinned parameter is therefore set even if its identifier is excluded. With
        // an amount of 0.5 the remaining ones land between 0 and 0.5.
        float normalised = 0;
        if (const auto entry = fixed.find (id); entry != fixed.end())
            normalised = ranged->convertTo0to1 (entry->second);
        else if (dynamic_cast<juce::AudioParameterFloat*> (ranged) == nullptr)
            continue;
        else if (const auto pinned = pinnedValues.find (id); pinned != pinnedValues.end())
            normalised = ranged->convertTo0to1 (pinned->second);
        else if (isExcludedFromRandom (id))
            continue;
        else
            normalised = random.nextFloat() * amount;

        // The gesture brackets the change so that the host sees a complete edit, as from a control
        // being moved.
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (normalised);
        ranged->endChangeGesture();
    }
}

juce::String PresetStore::presetXml() const
{
    const auto xml = copyStateWithVersion (treeState).createXml();
    return xml != nullptr ? presetText (*xml) : juce::String();
}

juce::Result PresetStore::saveUser (const juce::String& name)
{
    const auto cleaned = cleanPresetName (name);
    if (cleaned.isEmpty())
        return juce::Result::fail ("Give the preset a name.");
    if (isReservedDeviceName (cleaned))
        return juce::Result::fail ("That name is reserved by the system. Choose another.");

    const auto folder = userFolder();
    const auto text = presetXml();
    // An empty text means the state gave no XML. It is tested first, so an existing preset is not
    // overwritten with nothing.
    if (text.isEmpty() || writeWholeFile (presetFileIn (folder, cleaned), text).failed())
    {
        const auto where = folder != juce::File() ? folder.getFullPathName()
                                                  : juce::String ("Kestrune") + juce::File::getSeparatorString() +
                                                        productFolder + juce::File::getSeparatorString() + "Presets";
        return juce::Result::fail ("Could not write to " + where);
    }

    // The list is rebuilt before selecting, so the new name is already in it. The cleaned name is
    // selected because the list comes from file names: "A/B" is stored, listed and selected as
    // "AB".
    scanUserPresets();
    select (PresetKind::user, cleaned);
    return juce::Result::ok();
}

bool PresetStore::deleteUser (const juce::String& name)
{
    const auto file = presetFileIn (userFolder(), name);
    // deleteFile also reports success for a file that was never there, so existence is tested
    // first.
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    {
        // The selection holds the cleaned name after a save, so the argument is cleaned before
        // comparing. A factory preset of the same name stays selected.
        const auto cleaned = cleanPresetName (name);
        const juce::SpinLock::ScopedLockType hold (selectionLock);
        if (selectedKind == PresetKind::user && selectedName == cleaned)
            selectedName.clear();
    }
    scanUserPresets();
    return true;
}

juce::var PresetStore::status()
{
    // Runs first because it can change the selection that the properties below report.
    adoptMatchingPreset();

    juce::Array<juce::var> factory, user;
    for (const auto& name : factoryNames)
        factory.add (name);
    for (const auto& name : userNames)
        user.add (name);

    // The var returned at the end holds a counted reference and frees the object with its last
    // copy.
    auto* object = new juce::DynamicObject();
    object->setProperty ("factory", factory);
    object->setProperty ("user", user);
    object->setProperty ("currentKind", kindWord (currentKind()));
    object->setProperty ("currentName", currentPresetName());
    object->setProperty ("modified", modifiedReason().isNotEmpty());
    object->setProperty ("canAuthor", false);
    return juce::var (object);
}
} // namespace qel::plugin
