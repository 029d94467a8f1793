// Times messages through the host's window (WindowProcedure, then
// FlutterWindow's and Win32Window's HandleMessage) against a bare window
// procedure that does the same Win32 work, including the call of the engine's
// top-level window hook, and counts the heap allocations of the host's code
// per message.
//
//   dispatch_bench PAIRS WARMUP
//
// Run in a folder that holds the bundle's data folder. Each window lives on a
// thread of its own, so that focus moved by WM_ACTIVATE in one never
// deactivates the other; each thread sends to its own window, which is a
// direct call of the window procedure as in a real message loop.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/bare_view.h"
#include "bench/bench_stats.h"
#include "engine/engine_project.h"
#include "engine/flutter_windows.h"
#include "host/flutter_window.h"
#include "stand_ins/engine/stand_in_control.h"

// Every allocation of code linked into this program: the host's and the
// bare window's. The engine DLL allocates through its own runtime.
std::atomic<long long> g_allocations{0};

void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace {

struct Kind {
  const char* name;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

const Kind kKinds[] = {
    {"WM_SIZE, child moved", WM_SIZE, SIZE_RESTORED, MAKELPARAM(1184, 761)},
    {"WM_ACTIVATE, child focused", WM_ACTIVATE, WA_ACTIVE, 0},
    {"unhandled (WM_APP + 63), default processing", WM_APP + 63, 1, 2},
};

// ---------------------------------------------------------------------------
// The bare window: a plain procedure over globals, doing what the host does
// for each message and nothing else.

FlutterDesktopViewControllerRef g_bare_controller = nullptr;
HWND g_bare_child = nullptr;

LRESULT CALLBACK BareProcedure(HWND window, UINT message, WPARAM wparam,
                               LPARAM lparam) {
  if (g_bare_controller) {
    LRESULT result = 0;
    if (FlutterDesktopViewControllerHandleTopLevelWindowProc(
            g_bare_controller, window, message, wparam, lparam, &result)) {
      return result;
    }
  }
  switch (message) {
    case WM_SIZE: {
      RECT client;
      GetClientRect(window, &client);
      if (g_bare_child) {
        MoveWindow(g_bare_child, client.left, client.top,
                   client.right - client.left, client.bottom - client.top,
                   TRUE);
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (g_bare_child) SetFocus(g_bare_child);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND OpenBareWindow() {
  WNDCLASSW window_class = {};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = BareProcedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"NyvelBareWindow";
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, window_class.lpszClassName, L"Nyvel bare",
                                WS_OVERLAPPEDWINDOW, 10, 10, 1200, 800, nullptr,
                                nullptr, window_class.hInstance, nullptr);
  if (!window) return nullptr;
  g_bare_controller = HostBareView(window, &g_bare_child);
  if (!g_bare_controller) return nullptr;
  return window;
}

// ---------------------------------------------------------------------------
// A thread that owns one window and times messages sent to it on command.

class WindowThread {
 public:
  explicit WindowThread(bool host) : host_(host) {
    command_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &WindowThread::Main, this, 0, nullptr);
    WaitForSingleObject(done_, INFINITE);
  }

  bool ok() const { return window_ != nullptr; }

  // Sends |count| messages of |kind| and returns the seconds they took;
  // |allocations| receives the allocations made meanwhile.
  double Run(const Kind& kind, int count, long long* allocations) {
    kind_ = &kind;
    count_ = count;
    SetEvent(command_);
    WaitForSingleObject(done_, INFINITE);
    *allocations = allocations_;
    return seconds_;
  }

  void Stop() {
    kind_ = nullptr;
    SetEvent(command_);
    WaitForSingleObject(thread_, INFINITE);
  }

 private:
  static DWORD WINAPI Main(void* self) {
    static_cast<WindowThread*>(self)->Loop();
    return 0;
  }

  void Loop() {
    FlutterWindow* host_window = nullptr;
    if (host_) {
      host_window = new FlutterWindow(MakeProject(L"data"));
      if (host_window->OpenWindow(L"Nyvel dispatch benchmark",
                                  Win32Window::Point{10, 10},
                                  Win32Window::Size{1200, 800})) {
        window_ = host_window->GetHandle();
      }
    } else {
      window_ = OpenBareWindow();
    }
    SetEvent(done_);
    while (true) {
      // Keeps serving the messages other threads send to this one.
      while (MsgWaitForMultipleObjects(1, &command_, FALSE, INFINITE,
                                       QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
      }
      if (!kind_) break;
      const Kind& kind = *kind_;
      const long long allocations_before = g_allocations.load();
      const long long start = bench::Now();
      for (int i = 0; i < count_; ++i) {
        SendMessageW(window_, kind.message, kind.wparam, kind.lparam);
      }
      const long long end = bench::Now();
      allocations_ = g_allocations.load() - allocations_before;
      seconds_ = static_cast<double>(end - start) * bench::SecondsPerTick();
      SetEvent(done_);
    }
    if (host_window) {
      DestroyWindow(window_);
      delete host_window;
    } else if (window_) {
      DestroyWindow(window_);
    }
  }

  const bool host_;
  HANDLE command_;
  HANDLE done_;
  HANDLE thread_;
  HWND window_ = nullptr;
  const Kind* kind_ = nullptr;
  int count_ = 0;
  double seconds_ = 0.0;
  long long allocations_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 30;
  const int warmup = argc > 2 ? std::atoi(argv[2]) : 3;
  // The journal's bookkeeping per message would weigh on both sides alike
  // and hide the host's own cost.
  StandInRecordTopLevelMessages(FALSE);

  WindowThread host(/*host=*/true);
  WindowThread bare(/*host=*/false);
  if (!host.ok() || !bare.ok()) {
    std::fprintf(stderr, "the windows were not opened (is data/ here?)\n");
    return 1;
  }

  struct Result {
    const char* name;
    std::vector<double> host;
    std::vector<double> bare;
    long long host_allocations = 0;
    long long bare_allocations = 0;
    long long messages = 0;
  };
  std::vector<Result> results;
  for (const Kind& kind : kKinds) {
    // About 5 ms of the baseline per sample, short enough that a busy
    // machine seldom preempts one, and never fewer than 2000 messages.
    long long unused;
    bare.Run(kind, 500, &unused);
    const double per_message = bare.Run(kind, 2000, &unused) / 2000.0;
    int count = static_cast<int>(0.005 / per_message);
    if (count < 2000) count = 2000;

    Result result;
    result.name = kind.name;
    for (int pair = -warmup; pair < pairs; ++pair) {
      long long host_allocations = 0;
      long long bare_allocations = 0;
      const double a = host.Run(kind, count, &host_allocations);
      const double b = bare.Run(kind, count, &bare_allocations);
      if (pair < 0) continue;
      // Microseconds per message.
      result.host.push_back(1e6 * a / count);
      result.bare.push_back(1e6 * b / count);
      result.host_allocations += host_allocations;
      result.bare_allocations += bare_allocations;
      result.messages += count;
    }
    char name[160];
    std::snprintf(name, sizeof(name), "Dispatch: %s (%d pairs x %d messages)",
                  kind.name, pairs, count);
    bench::PrintRow(name, result.host, result.bare, "us", 1.10);
    results.push_back(result);
  }
  for (const Result& result : results) {
    const double host_per_message =
        static_cast<double>(result.host_allocations) / result.messages;
    const double bare_per_message =
        static_cast<double>(result.bare_allocations) / result.messages;
    std::printf("| Allocations per message: %s | %.4f | %.4f | | | | 0 | %s |\n",
                result.name, host_per_message, bare_per_message,
                result.host_allocations == 0 ? "met" : "missed");
  }
  host.Stop();
  bare.Stop();
  return 0;
}
