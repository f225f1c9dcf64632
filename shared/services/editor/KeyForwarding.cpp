#include "KeyForwarding.h"

#include "WarmBrowser.h"
#include "shared/services/platform/KeyMapping.h"

#include <cmath>
#include <optional>

namespace qel::plugin::webface
{
namespace
{
    // Modifier keys, the Windows keys, the menu key and Escape stay with the page; so does anything typed into
    // a field that takes text, and anything a page handler cancelled (checked after the handlers have run).
    constexpr const char* script = R"js((function () {
  var ignored = [16, 17, 18, 91, 92, 93, 27];
  var takingText = "input, textarea, select, [contenteditable]:not([contenteditable='false'])";
  var forwarded = new Set();
  var pressed = null;

  function emit(key, down, alt, repeat) {
    var bridge = window.__JUCE__ && window.__JUCE__.backend;
    if (bridge)
      bridge.emitEvent('hostKey', { key: key, down: down, alt: alt, repeat: repeat });
  }

  function takesText(target) {
    return target instanceof Element && target.closest(takingText) !== null;
  }

  window.addEventListener('keydown', function (e) {
    if (e.isComposing || e.keyCode === 229 || ignored.indexOf(e.keyCode) >= 0 || takesText(e.target))
      return;
    setTimeout(function () {
      if (e.defaultPrevented)
        return;
      forwarded.add(e.keyCode);
      emit(e.keyCode, true, e.altKey, e.repeat);
    }, 0);
  }, true);

  window.addEventListener('keyup', function (e) {
    var key = e.keyCode, alt = e.altKey;
    setTimeout(function () {
      if (forwarded.delete(key))
        emit(key, false, alt, false);
    }, 0);
  }, true);

  // A clicked button gives the focus up again, so that the keys go on reaching the host.
  window.addEventListener('pointerdown', function (e) { pressed = e.target; }, true);
  window.addEventListener('pointerup', function () { pressed = null; }, true);
  window.addEventListener('focusin', function (e) {
    var target = e.target;
    if (target instanceof HTMLButtonElement && pressed instanceof Node && target.contains(pressed))
      target.blur();
    pressed = null;
  }, true);
})();
)js";

    std::optional<int> integralKey (const juce::var& value)
    {
        if (value.isInt() || value.isInt64())
        {
            const auto key = static_cast<juce::int64> (value);
            return key >= 1 && key <= 254 ? std::optional<int> (static_cast<int> (key)) : std::nullopt;
        }
        if (value.isDouble())
        {
            const auto key = static_cast<double> (value);
            if (std::isfinite (key) && key == std::floor (key) && key >= 1.0 && key <= 254.0)
                return static_cast<int> (key);
        }
        return std::nullopt;
    }

    // Missing counts as false; present, it must be a boolean.
    std::optional<bool> optionalFlag (const juce::DynamicObject& event, const char* name)
    {
        if (! event.hasProperty (name))
            return false;
        const auto& value = event.getProperty (name);
        return value.isBool() ? std::optional<bool> (static_cast<bool> (value)) : std::nullopt;
    }

    // Elsewhere the system's own browser view is the only one there is, and it takes the default back end.
#if JUCE_WINDOWS
    constexpr auto browserBackend = juce::WebBrowserComponent::Options::Backend::webview2;
#else
    constexpr auto browserBackend = juce::WebBrowserComponent::Options::Backend::defaultBackend;
#endif
} // namespace

const char* keyForwardingScript() noexcept
{
    return script;
}

std::optional<platform::HostKeyPress> readHostKey (const juce::var& event)
{
    const auto* object = event.getDynamicObject();
    if (object == nullptr || event.isArray())
        return std::nullopt;

    const auto key = integralKey (object->getProperty ("key"));
    const auto& down = object->getProperty ("down");
    const auto alt = optionalFlag (*object, "alt");
    const auto repeat = optionalFlag (*object, "repeat");
    if (! key || ! down.isBool() || ! alt || ! repeat)
        return std::nullopt;

    return platform::HostKeyPress{*key, static_cast<bool> (down), *alt, *repeat};
}

HostKeyResult forwardHostKey (juce::Component& editor, const juce::var& event)
{
    const auto key = readHostKey (event);
    if (! key)
        return HostKeyResult::badEvent;

    auto* peer = editor.getPeer(); // the editor's own, or that of the nearest parent that has one
    if (peer == nullptr)
        return HostKeyResult::noWindow;

    return platform::postKeyToHostWindow (peer->getNativeHandle(), *key) ? HostKeyResult::posted
                                                                         : HostKeyResult::notPosted;
}

juce::WebBrowserComponent::Options passKeysToHost (juce::WebBrowserComponent::Options options, juce::Component& editor)
{
    const auto userDataFolder = browserUserDataFolder();
    if (auto* warm = WarmWebView2::getInstance())
        warm->keepWarm (userDataFolder);

    // The warm environment is only kept alive: the browser makes its own on the same folder.
    return options.withBackend (browserBackend)
        .withWinWebView2Options (juce::WebBrowserComponent::Options::WinWebView2{}
                                     .withUserDataFolder (userDataFolder)
                                     .withStatusBarDisabled())
        .withUserScript (script)
        .withEventListener ("hostKey", [&editor] (const juce::var& event) { forwardHostKey (editor, event); });
}
} // namespace qel::plugin::webface
