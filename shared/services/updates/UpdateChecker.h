#pragma once

#include "BackgroundRequests.h"

#include <functional>
#include <memory>

namespace qel::plugin
{
/** The update state of the whole family, kept in "updates.json" in the maker's folder, which every plug-in in
    every process reads and writes. Checks the site for the newest versions at most once a day while automatic
    checks are on, or when asked, and broadcasts every change. Message thread only. */
class UpdateChecker
{
public:
    /** What the checker is handed, so that tests can use their own folder, server and clock. */
    struct Settings
    {
        juce::File folder;        // the maker's folder; the empty File when the system gives none
        juce::String siteAddress; // scheme and host of the site, without a trailing "/"
        std::function<juce::Time()> clock;

        /** The maker's folder, the family's site and the system clock. */
        static Settings standard();
    };

    struct Impl
    {
        bool automatic = true;
        bool checking = false; // never stored
        bool reached = true;
        juce::Time lastCheck;                        // 0: never
        juce::var latest{new juce::DynamicObject()}; // slug -> version text
        juce::String announced;
    };

    explicit UpdateChecker (Settings settings = Settings::standard());
    ~UpdateChecker();

    UpdateChecker (const UpdateChecker&) = delete;
    UpdateChecker& operator= (const UpdateChecker&) = delete;

    /** The live instance of this module and process, made and loaded on first use. */
    static std::shared_ptr<UpdateChecker> shared();

    /** Starts a check unless one is running. */
    void check();
    /** Checks when automatic checks are on and the last check is more than a day old. */
    void checkIfDue();
    /** Reads updates.json into the state; a file that cannot be read leaves the defaults. */
    void load();
    /** Takes over a higher announced version from the file, then rewrites the whole file. Fails, leaving the
        file as it was, when there is no maker's folder or the file cannot be written. */
    juce::Result save();
    /** Keeps the higher of the held announced version and the file's. */
    void refreshAnnounced();

    /** The held state, read and set by the service feed. */
    Impl& state() noexcept { return *impl; }
    const Impl& state() const noexcept { return *impl; }
    juce::ChangeBroadcaster& broadcaster() noexcept { return changes; }

    juce::Time now() const { return settings.clock(); }
    const juce::String& siteAddress() const noexcept { return settings.siteAddress; }
    /** updates.json, or the empty File when there is no maker's folder. */
    juce::File stateFile() const;

    /** The file text of the state, in the order written. */
    juce::String toJson() const;

private:
    void handleResponse (int status, const juce::String& body);
    juce::var readFile() const;

    juce::ChangeBroadcaster changes;
    Settings settings;
    std::shared_ptr<Impl> impl;
    BackgroundRequests requests; // last, so that a running check is cancelled before the state goes
};

/** Product slug -> version text for every slug of the family's table whose "version" member, trimmed, is a
    valid version string, in table order. */
[[nodiscard]] juce::var parseLatestVersions (const juce::var& json);

/** The stored form of a time: ISO 8601 with milliseconds and the UTC offset; the empty text for never. */
[[nodiscard]] juce::String timeText (juce::Time time);
/** The stored time read back; 0 for the empty text or text that does not read as ISO 8601. */
[[nodiscard]] juce::Time timeFromText (const juce::String& text);
} // namespace qel::plugin
