/*
 * Connects one editor's web page to the update state that the module's editors share through a
 * single UpdateChecker. Calls from the page arrive through the functions registered in bridge,
 * read or change the checker's state and answer, apart from openLink, with a fresh status object.
 * Changes travel the other way through the checker's broadcaster, which calls
 * changeListenerCallback to push the same kind of object to the page. The registered functions
 * capture this feed, so it must outlive the browser made from the options.
 */
#include "ServiceFeed.h"

#include "KestruneFamily.h"
#include "Versions.h"

namespace qel::plugin::webface
{
namespace
{
    juce::String fromView (std::string_view text)
    {
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    // A void var reads as empty text or as false, so a page that calls updateSetAutomatic without
    // an argument switches automatic checks off.
    juce::var argument (const juce::Array<juce::var>& args, int index)
    {
        return index < args.size() ? args[index] : juce::var();
    }
} // namespace

ServiceFeed::ServiceFeed (juce::String productSlug)
    : ServiceFeed (std::move (productSlug), UpdateChecker::shared(),
                   [] (const juce::URL& url) { url.launchInDefaultBrowser(); })
{
}

ServiceFeed::ServiceFeed (juce::String productSlug, std::shared_ptr<UpdateChecker> sharedChecker, LinkOpener opener)
    : product (std::move (productSlug))
    , checker (std::move (sharedChecker))
    , linkOpener (std::move (opener))
{
    // Listening has to start before checkIfDue, because a ChangeBroadcaster posts no message while
    // it has no listeners. refreshAnnounced picks up a version that another process has announced
    // since the shared state was loaded.
    checker->broadcaster().addChangeListener (this);
    checker->refreshAnnounced();
    checker->checkIfDue();
}

ServiceFeed::~ServiceFeed()
{
    // Other feeds may keep the checker alive after this one, and its broadcaster would then call a
    // destroyed listener.
    checker->broadcaster().removeChangeListener (this);
}

juce::var ServiceFeed::status (bool ok, const juce::String& message) const
{
    const auto& s = checker->state();
    const auto version = fromView (kestrune::family::version);
    const auto latest = s.latest[juce::Identifier (product)].toString();
    const bool newer = latest.isNotEmpty() && compareVersions (latest, version) == 1;

    // The object is reference-counted; the juce::var made from the raw pointer further down takes
    // ownership of it.
    auto* updates = new juce::DynamicObject();
    updates->setProperty ("enabled", true);
    updates->setProperty ("automatic", s.automatic);
    updates->setProperty ("checking", s.checking);
    updates->setProperty ("reached", s.reached);
    updates->setProperty ("checked", timeText (s.lastCheck));
    updates->setProperty ("latest", latest);
    updates->setProperty ("available", newer);
    // Stricter than "available": with version 1.3, latest 1.4 and nothing announced both are true,
    // but once 1.4 has been announced only "available" stays true.
    updates->setProperty ("announce", newer && isVersionString (latest) &&
                                          (s.announced.isEmpty() || compareVersions (latest, s.announced) == 1));

    auto* root = new juce::DynamicObject();
    root->setProperty ("product", product);
    root->setProperty ("ok", ok);
    root->setProperty ("message", message);
    root->setProperty ("version", version);
    root->setProperty ("updates", juce::var (updates));
    return juce::var (root);
}

juce::String ServiceFeed::productPagePath() const
{
    using kestrune::family::slugs;
    // The multi-effect, the granular plug-in and the step sequencer in both editions have pages of their own.
    for (const auto slug : {slugs[0], slugs[5], slugs[6], slugs[7]})
        if (product == fromView (slug))
            return "/" + product;
    return "/";
}

// The page sends a key and not an address, so only the addresses put together here can be opened.
// An unknown or missing key leaves the address empty; nothing opens, and the answer is still true.
juce::var ServiceFeed::openLink (const juce::var& key)
{
    const auto name = key.toString();
    const auto& site = checker->siteAddress();
    juce::String address;
    if (name == "download" || name == "contact" || name == "privacy")
        address = site + "/" + name;
    else if (name == "site")
        address = site + productPagePath();
    else if (name == "changelog")
        address = site + "/changelog?product=" + product;

    if (address.isNotEmpty() && linkOpener)
        linkOpener (juce::URL (address));
    return true;
}

// The returned status already has "checking" set, because check raises the flag before it posts
// the request. The outcome follows later as a change event.
juce::var ServiceFeed::updateCheck()
{
    checker->check();
    return status (true, {});
}

juce::var ServiceFeed::setAutomatic (const juce::var& value)
{
    checker->state().automatic = static_cast<bool> (value);
    checker->save();
    checker->broadcaster().sendChangeMessage();
    // This must follow the assignment, since checkIfDue returns at once while automatic is false.
    // Switching on can therefore start a check straight away.
    checker->checkIfDue();
    return status (true, {});
}

// Raises the announced version but does not lower it. The file is read first because another
// process may be ahead: with 1.3 held and 1.5 in the file, a call with 1.4 ends with 1.5 held and
// writes nothing.
juce::var ServiceFeed::markAnnounced (const juce::var& version)
{
    const auto text = version.toString();
    if (isVersionString (text))
    {
        checker->refreshAnnounced();
        auto& announced = checker->state().announced;
        if (announced.isEmpty() || compareVersions (text, announced) == 1)
        {
            announced = text;
            checker->save();
            checker->broadcaster().sendChangeMessage();
        }
    }
    return status (true, {});
}

juce::WebBrowserComponent::Options ServiceFeed::bridge (juce::WebBrowserComponent::Options options)
{
    using Arguments = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    return std::move (options)
        .withNativeFunction ("serviceOpen",
                             [this] (Arguments args, Completion done) { done (openLink (argument (args, 0))); })
        .withNativeFunction ("updateCheck", [this] (Arguments, Completion done) { done (updateCheck()); })
        .withNativeFunction ("updateSetAutomatic",
                             [this] (Arguments args, Completion done) { done (setAutomatic (argument (args, 0))); })
        .withNativeFunction ("updateAnnounced",
                             [this] (Arguments args, Completion done) { done (markAnnounced (argument (args, 0))); })
        .withInitialisationData ("serviceStatus", status (true, {}));
}

void ServiceFeed::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The pointer is null until the editor has called setBrowser, while change messages can arrive
    // from construction on.
    if (browser != nullptr)
        browser->emitEventIfBrowserIsVisible ("serviceChanged", status (true, {}));
}
} // namespace qel::plugin::webface
