// Needs the WebView2 headers and loader, which only the Windows build has; the name keeps it out of the
// plain compile check of the other Windows files.
#include "Platform.h"

#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <wrl.h>

// After the system headers, which these need.
#include <WebView2.h>
#include <WebView2EnvironmentOptions.h>

namespace qel::plugin::platform
{
namespace
{
    using Microsoft::WRL::ComPtr;

    /** Shared by the holder and the pending completion handler. */
    struct WarmEnvironment
    {
        ComPtr<ICoreWebView2Environment> environment;
        bool abandoned = false; // the holder is gone: a late completion keeps nothing
    };

    class WarmWebView2Environment final : public WarmBrowserEnvironment
    {
    public:
        explicit WarmWebView2Environment (std::shared_ptr<WarmEnvironment> environmentToKeep)
            : shared (std::move (environmentToKeep))
        {
        }

        ~WarmWebView2Environment() override
        {
            shared->abandoned = true;
            shared->environment.Reset();
        }

    private:
        std::shared_ptr<WarmEnvironment> shared;
    };

    std::wstring widened (const std::string& utf8)
    {
        if (utf8.empty())
            return {};
        const auto size = static_cast<int> (utf8.size());
        std::wstring wide (static_cast<size_t> (MultiByteToWideChar (CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
                           L'\0');
        MultiByteToWideChar (CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int> (wide.size()));
        return wide;
    }

    std::unique_ptr<WarmBrowserEnvironment> startWebView2Environment (const wchar_t* userDataFolder)
    {
        auto shared = std::make_shared<WarmEnvironment>();
        auto completed = Microsoft::WRL::Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> (
            [shared] (HRESULT result, ICoreWebView2Environment* created) -> HRESULT
            {
                if (FAILED (result) || created == nullptr)
                    return S_OK;
                if (shared->abandoned || shared->environment.Get() == created)
                    return S_OK;
                shared->environment = created; // takes a reference and releases the one held before
                return S_OK;
            });
        auto options = Microsoft::WRL::Make<CoreWebView2EnvironmentOptions>();
        if (completed == nullptr || options == nullptr)
            return nullptr;

        if (FAILED (CreateCoreWebView2EnvironmentWithOptions (nullptr, userDataFolder, options.Get(), completed.Get())))
            return nullptr;
        return std::make_unique<WarmWebView2Environment> (std::move (shared));
    }
} // namespace

std::unique_ptr<WarmBrowserEnvironment> startWarmBrowserEnvironment (const std::string& userDataFolder)
{
    const auto folder = widened (userDataFolder);
    return startWebView2Environment (folder.c_str());
}
} // namespace qel::plugin::platform

#endif
