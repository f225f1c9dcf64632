/*
 * Keeps the update state in memory, mirrors it in a JSON file and refreshes it from the site.
 * check raises the checking flag and posts the request; handleResponse later takes the answer,
 * updates the state, saves it and broadcasts. Other processes write the same file, so save merges
 * the announced version before writing, while the remaining values are those of the last writer. A
 * new checker holds defaults until load has run, which shared does for the instance it makes.
 */
#include "UpdateChecker.h"

#include "KestruneFamily.h"
#include "Versions.h"
#include "shared/services/state/ApplicationFiles.h"
#include "shared/services/state/SafeParsing.h"

namespace qel::plugin
{
namespace
{
    juce::String fromView (std::string_view text)
    {
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    // The text is filled in even when the answer is false, so callers may use it only after true.
    bool isValidVersionText (const juce::var& value, juce::String& text)
    {
        text = value.toString();
        return isVersionString (text);
    }
} // namespace

UpdateChecker::Settings UpdateChecker::Settings::standard()
{
    return {makerFolder(), fromView (kestrune::family::siteAddress), [] { return juce::Time::getCurrentTime(); }};
}

UpdateChecker::UpdateChecker (Settings s)
    : settings (std::move (s))
    , impl (std::make_shared<Impl>())
{
    // Calling an empty std::function throws, so now() relies on a clock being set here.
    if (! settings.clock)
        settings.clock = [] { return juce::Time::getCurrentTime(); };
}

UpdateChecker::~UpdateChecker() = default;

// The slot holds only a weak pointer, so the checker goes away with its last user and the next
// call makes a new one that reads the file again. The lock keeps two callers from each making
// their own.
std::shared_ptr<UpdateChecker> UpdateChecker::shared()
{
    struct Slot
    {
        juce::SpinLock lock;
        std::weak_ptr<UpdateChecker> live;
    };
    static Slot slot;

    const juce::SpinLock::ScopedLockType hold (slot.lock);
    if (auto existing = slot.live.lock())
        return existing;
    auto made = std::make_shared<UpdateChecker>();
    made->load();
    slot.live = made;
    return made;
}

juce::File UpdateChecker::stateFile() const
{
    if (settings.folder == juce::File())
        return {};
    return settings.folder.getChildFile ("updates.json");
}

juce::var UpdateChecker::readFile() const
{
    const auto file = stateFile();
    // The size is tested before loading, so an oversized file is not read into memory and counts
    // as a missing one.
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxParsedBytes))
        return {};
    return parseJsonSafely (file.loadFileAsString());
}

void UpdateChecker::load()
{
    const auto json = readFile();
    const auto* object = json.getDynamicObject();
    if (object == nullptr)
        return;

    auto& s = *impl;
    // A missing member reads as a void var and so as false; hasProperty keeps the default of true
    // for files without it.
    s.automatic = object->hasProperty ("automatic") ? static_cast<bool> (json["automatic"]) : true;
    s.reached = object->hasProperty ("reached") ? static_cast<bool> (json["reached"]) : true;
    s.lastCheck = timeFromText (json["lastCheck"].toString());
    s.latest = parseLatestVersions (json["latest"]);
    if (juce::String announced; isValidVersionText (json["announced"], announced))
        s.announced = announced;
}

// Merges by taking the maximum: with 1.9 held and 1.10 in the file, 1.10 is held afterwards. A
// missing file or an invalid text leaves the held version alone.
void UpdateChecker::refreshAnnounced()
{
    juce::String stored;
    if (! isValidVersionText (readFile()["announced"], stored))
        return;
    auto& held = impl->announced;
    if (held.isEmpty() || compareVersions (stored, held) == 1)
        held = stored;
}

juce::String UpdateChecker::toJson() const
{
    const auto& s = *impl;
    auto* latest = new juce::DynamicObject();
    // The state holds slug and text flat, but the file nests the text in a "version" member. That
    // is the form parseLatestVersions reads, so it serves both the file and the site's answer.
    if (const auto* flat = s.latest.getDynamicObject())
        for (const auto& entry : flat->getProperties())
        {
            auto* version = new juce::DynamicObject();
            version->setProperty ("version", entry.value.toString());
            latest->setProperty (entry.name, juce::var (version));
        }

    auto* root = new juce::DynamicObject();
    root->setProperty ("automatic", s.automatic);
    root->setProperty ("reached", s.reached);
    root->setProperty ("lastCheck", timeText (s.lastCheck));
    root->setProperty ("latest", juce::var (latest));
    root->setProperty ("announced", s.announced);
    return juce::JSON::toString (juce::var (root));
}

juce::Result UpdateChecker::save()
{
    // Without this merge the write would replace a higher version announced by another process
    // with the older one held here.
    refreshAnnounced();
    return writeWholeFile (stateFile(), toJson());
}

void UpdateChecker::check()
{
    // The flag allows one request at a time and is cleared in handleResponse, which also runs with
    // status 0 when no answer came.
    if (impl->checking)
        return;
    impl->checking = true;
    changes.sendChangeMessage();

    constexpr int checkTimeoutMs = 10000;
    requests.post (juce::URL (settings.siteAddress + "/updates.json"), false, {}, checkTimeoutMs,
                   [this] (int status, const juce::String& body) { handleResponse (status, body); });
}

void UpdateChecker::handleResponse (int status, const juce::String& body)
{
    constexpr int httpOk = 200;
    const auto json = parseJsonSafely (body);
    auto& s = *impl;
    s.checking = false;
    s.reached = status == httpOk && json.getDynamicObject() != nullptr; // an array is not an object
    // The time moves on after a failed check too, so automatic checks wait a day before trying
    // again. The versions from the last successful check stay.
    s.lastCheck = now();
    if (s.reached)
        s.latest = parseLatestVersions (json);
    save();
    changes.sendChangeMessage();
}

void UpdateChecker::checkIfDue()
{
    if (! impl->automatic)
        return;
    constexpr double secondsPerDay = 86400.0;
    // A checker that has never checked holds time 0, so the difference spans decades and a check
    // is due. Exactly 86400 seconds is not yet due.
    const auto sinceMs = now().toMilliseconds() - impl->lastCheck.toMilliseconds();
    if (static_cast<double> (sinceMs) * 0.001 > secondsPerDay)
        check();
}

// Walks the family's table and not the JSON, so unknown names are dropped. A slug that is absent
// gives a void var, whose empty text fails isVersionString and is left out.
juce::var parseLatestVersions (const juce::var& json)
{
    auto* result = new juce::DynamicObject();
    for (const auto slug : kestrune::family::slugs)
    {
        const auto name = fromView (slug);
        const auto version = json[juce::Identifier (name)]["version"].toString().trim();
        if (isVersionString (version))
            result->setProperty (name, version);
    }
    return juce::var (result);
}

juce::String timeText (juce::Time time)
{
    // Time 0 stands for never and becomes empty text, which timeFromText turns back into 0.
    return time.toMilliseconds() < 1 ? juce::String() : time.toISO8601 (true);
}

juce::Time timeFromText (const juce::String& text)
{
    return text.isEmpty() ? juce::Time() : juce::Time::fromISO8601 (text);
}
} // namespace qel::plugin
