#pragma once

#include "uninstall/QXUninstallObserver.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// An observer that records every call, from whichever thread it comes.
class RecordingObserver : public QXUninstallObserver {
public:
    // The arguments of one onProgress call, kept uncut: done may be larger than total.
    struct Progress {
        std::wstring file;
        int done;
        int total;
    };

    void onProductRunning() override { ++m_productRunning; }
    void onReadyToUninstall() override { ++m_ready; }
    void onProgress(const std::wstring& file, int done, int total) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_progress.push_back({file, done, total});
        m_events.push_back(L"progress");
    }
    void onFinished() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Counted while the lock is held and before the event is stored, so a test that polls the
        // counter and then calls events() finds the entry there.
        ++m_finished;
        m_events.push_back(L"finished");
    }

    void onNothingRemoved() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_nothingRemoved;
        m_events.push_back(L"nothing removed");
    }

    std::vector<Progress> progress()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_progress;
    }
    // Holds progress and finished in the order they came. Calls to onProductRunning and
    // onReadyToUninstall change their counters but add no entry here.
    std::vector<std::wstring> events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }

    std::atomic<int> m_productRunning{0};
    std::atomic<int> m_ready{0};
    std::atomic<int> m_finished{0};
    std::atomic<int> m_nothingRemoved{0};

private:
    std::mutex m_lock;
    std::vector<Progress> m_progress;
    std::vector<std::wstring> m_events;
};
