#pragma once

#include "UpdateChecker.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace qel::plugin::webface
{
/** One per editor: answers the page's update natives with the status object, sends it as `serviceChanged`
    whenever the shared update state changes, and opens the site's pages through `serviceOpen`. The editor
    destroys its browser before the feed. Message thread only. */
class ServiceFeed : private juce::ChangeListener
{
public:
    using LinkOpener = std::function<void (const juce::URL&)>;

    /** Takes the module's shared checker and opens links in the default web browser. */
    explicit ServiceFeed (juce::String productSlug);
    /** The same with a checker and a link opener of the caller's. */
    ServiceFeed (juce::String productSlug, std::shared_ptr<UpdateChecker> checker, LinkOpener opener);
    ~ServiceFeed() override;

    ServiceFeed (const ServiceFeed&) = delete;
    ServiceFeed& operator= (const ServiceFeed&) = delete;

    /** Adds `serviceOpen`, updateCheck, updateSetAutomatic and updateAnnounced, and the status at opening as
        the initialisation value "serviceStatus", so that the page can show it before any change. */
    [[nodiscard]] juce::WebBrowserComponent::Options bridge (juce::WebBrowserComponent::Options options);

    /** Set by the editor right after creating its browser; events go nowhere until then. */
    void setBrowser (juce::WebBrowserComponent* b) noexcept { browser = b; }

    [[nodiscard]] juce::var status (bool ok, const juce::String& message) const;
    [[nodiscard]] juce::String productPagePath() const;

    // The natives' work, in the order above, each answering with its result; a missing argument reads as an empty
    // value. openLink answers "serviceOpen", setAutomatic "updateSetAutomatic" and markAnnounced "updateAnnounced".
    juce::var openLink (const juce::var& key);
    juce::var updateCheck();
    juce::var setAutomatic (const juce::var& value);
    juce::var markAnnounced (const juce::var& version);

    UpdateChecker& updateChecker() noexcept { return *checker; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const juce::String product;
    const std::shared_ptr<UpdateChecker> checker;
    const LinkOpener linkOpener;
    juce::WebBrowserComponent* browser = nullptr;
};
} // namespace qel::plugin::webface
