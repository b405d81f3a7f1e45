/*
 * Implements the window, message and process-memory calls of win32.h on top of two sources: the
 * form run time's windows and the installed ShellModel, if there is one. ShellAccess, a friend of
 * ShellModel, reads and changes the model's private state. Each public call gets the model through
 * ShellModel::Current, and with no model it returns 0 or false. Run-time windows get an entry for
 * each handle, holding the procedure and the extended style; it is made on first use and dropped
 * once its window is gone. Window procedures pass through LONG values as tokens that index a
 * growing table. The process calls check handles, access rights, sizes and flags, and count each
 * bad call in the model.
 */
#include "platform/win32/win32.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/runtime.h"
#include "platform/win32/shell_model.h"

namespace win32 {

// ---------------------------------------------------------------- the model's side

struct ShellAccess {
  using Model = ShellModel;

  // Handle 0 never matches, so window 0 is never found, even though top-level windows record 0 as
  // their parent.
  static const Model::Window* Window(const Model& m, HWND h) {
    for (const auto& w : m.windows_)
      if (h != 0 && w.handle == h) return &w;
    return nullptr;
  }

  // The children of `parent` (0: the top-level ones), in order.
  static std::vector<const Model::Window*> Children(const Model& m, HWND parent) {
    std::vector<const Model::Window*> out;
    for (const auto& w : m.windows_)
      if (w.parent == parent) out.push_back(&w);
    return out;
  }

  static Model::Handle* Handle(Model& m, HANDLE h) {
    auto it = m.handles_.find(h);
    return it == m.handles_.end() ? nullptr : &it->second;
  }

  // Handles start at 0x104 and step by 4, and they are never reused, because closing one erases
  // only the map entry. The first open gives 0x104 and the second gives 0x108.
  static HANDLE NewHandle(Model& m, DWORD access) {
    const HANDLE h = m.nextHandle_;
    m.nextHandle_ += 4;
    m.handles_[h] = {access};
    ++m.handlesOpened_;
    return h;
  }

  // `size` bytes at `address` inside one block, or null.
  static uint8_t* Span(Model& m, LPVOID address, SIZE_T size) {
    // upper_bound finds the first block whose base is above the address, and stepping back gives
    // the block that could contain it. For a 0x1000-byte block at 0x00A10000, address 0x00A10FF0
    // with size 16 ends exactly at the block's end, so it succeeds; size 17 fails.
    if (address > 0xFFFFFFFFu) return nullptr;
    auto it = m.memory_.upper_bound(static_cast<uint32_t>(address));
    if (it == m.memory_.begin()) return nullptr;
    --it;
    const uint64_t offset = address - it->first;
    if (offset + size > it->second.size()) return nullptr;
    return it->second.data() + offset;
  }

  // Returns false so that a BOOL call can simply return Misuse(m).
  static bool Misuse(Model& m) {
    ++m.misuses_;
    return false;
  }

  // Reads and writes are little-endian, byte by byte, so they do not depend on alignment.
  static uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  }
  static void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  static void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }

  // TB_GETBUTTONINFOA: fills the structure at `address` in the shell's
  // memory, field by field at the 32-bit layout's offsets, as its mask asks.
  static LRESULT ButtonInfo(Model& m, WPARAM which, LPARAM address) {
    uint8_t* info = Span(m, static_cast<LPVOID>(address), 32);
    // The first field must hold 32. Any other value gives -1 without counting as a misuse.
    if (!info || Get32(info) != 32) return -1;
    const uint32_t mask = Get32(info + 4);
    const std::vector<ToolbarButton> buttons = m.CurrentButtons();
    int index = -1;
    // With TBIF_BYINDEX, which is a position in CurrentButtons. Otherwise it is a command id
    // compared after truncation to 32 bits, and the first match wins when ids repeat.
    if (mask & TBIF_BYINDEX) {
      if (which < buttons.size()) index = static_cast<int>(which);
    } else {
      for (size_t i = 0; i < buttons.size() && index < 0; ++i)
        if (static_cast<WPARAM>(static_cast<uint32_t>(buttons[i].idCommand)) == which) index = static_cast<int>(i);
    }
    if (index < 0) return -1;
    const ToolbarButton& b = buttons[index];
    if (mask & TBIF_COMMAND) Put32(info + 8, static_cast<uint32_t>(b.idCommand));
    // The image number reported is simply the button's index.
    if (mask & TBIF_IMAGE) Put32(info + 12, static_cast<uint32_t>(index));
    if (mask & TBIF_STATE) info[16] = b.fsState;
    if (mask & TBIF_STYLE) info[17] = 0;
    if (mask & TBIF_SIZE) Put16(info + 18, 24);
    if (mask & TBIF_LPARAM) Put32(info + 20, 0);
    if (mask & TBIF_TEXT) {
      // The text pointer sits at offset 24 and its room at offset 28. When the room is not
      // positive or the buffer is outside any block, the text is left alone, but the index is
      // still returned.
      const int32_t room = static_cast<int32_t>(Get32(info + 28));
      uint8_t* text = room > 0 ? Span(m, Get32(info + 24), static_cast<SIZE_T>(room)) : nullptr;
      if (text) {
        // Keeps one byte for the zero. With room 4 and the tip "Volume", the buffer receives "Vol"
        // and a zero. With room 1 it receives only the zero.
        const size_t n = std::min(b.text.size(), static_cast<size_t>(room - 1));
        std::memcpy(text, b.text.data(), n);
        text[n] = 0;
      }
    }
    return index;
  }

  // TB_GETBUTTONTEXTA: the text of the button with that command id and a
  // zero into the shell's memory; its length, -1 for an unknown id.
  static LRESULT ButtonText(Model& m, WPARAM id, LPARAM address) {
    for (const ToolbarButton& b : m.CurrentButtons()) {
      if (static_cast<WPARAM>(static_cast<uint32_t>(b.idCommand)) != id) continue;
      // Address 0 asks for the length only, and nothing is written.
      if (address == 0) return static_cast<LRESULT>(b.text.size());
      // The text and its zero must fit inside one block, or the call gives -1.
      uint8_t* out = Span(m, static_cast<LPVOID>(address), b.text.size() + 1);
      if (!out) return -1;
      std::memcpy(out, b.text.data(), b.text.size());
      out[b.text.size()] = 0;
      return static_cast<LRESULT>(b.text.size());
    }
    return -1;
  }

  static LRESULT Send(Model& m, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the toolbar answers toolbar messages, and any other message to it gives 0. Only the
    // chevron reacts to BM_CLICK.
    if (window == m.toolbar_) {
      switch (message) {
        case TB_BUTTONCOUNT: return static_cast<LRESULT>(m.CurrentButtons().size());
        case TB_GETBUTTONINFOA: return ButtonInfo(m, wParam, lParam);
        case TB_GETBUTTONTEXTA: return ButtonText(m, wParam, lParam);
        default: return 0;
      }
    }
    if (window == m.chevron_ && message == BM_CLICK) {
      ++m.chevronClicks_;
      // The action runs before SendMessageA returns, so it may change the buttons while the caller
      // is still waiting.
      if (m.onChevronClick_) m.onChevronClick_();
    }
    return 0;
  }

  static HANDLE Open(Model& m, DWORD access, DWORD processId) {
    // Only the model's process id can be opened. A refusal returns 0 and is not counted as a
    // misuse.
    if (processId != m.processId_ || m.failOpen_) return 0;
    return NewHandle(m, access);
  }

  static BOOL Duplicate(Model& m, HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                        DWORD access, DWORD options) {
    Model::Handle* h = Handle(m, source);
    // Both process arguments must be the pseudo-handle that GetCurrentProcess returns, -1.
    if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess() || !h || !target)
      return Misuse(m);
    // The injected failure comes after the checks, so it is never counted as a misuse.
    if (m.failDuplicate_) return false;
    *target = NewHandle(m, (options & DUPLICATE_SAME_ACCESS) ? h->access : access);
    return true;
  }

  static BOOL Close(Model& m, HANDLE handle) {
    // Closing a handle twice, or closing an unknown handle, counts as a misuse.
    if (!m.handles_.erase(handle)) return Misuse(m);
    return true;
  }

  static LPVOID Alloc(Model& m, HANDLE process, LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
    Model::Handle* h = Handle(m, process);
    // The call needs a handle with PROCESS_VM_OPERATION, address 0, a size from 1 to 0x100000,
    // MEM_COMMIT and PAGE_READWRITE.
    if (!h || !(h->access & PROCESS_VM_OPERATION) || address != 0 || size == 0 || size > 0x100000 ||
        !(type & MEM_COMMIT) || protect != PAGE_READWRITE) {
      Misuse(m);
      return 0;
    }
    // Counts down to the chosen call. FailAllocation(2) lets the next call succeed and fails the
    // one after it. A failed call uses up no base address and is not counted as an allocation.
    if (m.failAllocation_ > 0 && --m.failAllocation_ == 0) return 0;
    // Bases step by 0x10000 from 0x00A10000 and are never reused. A request for 40 bytes gets
    // 0x1000 zeroed bytes, so Span accepts ranges up to 0x00A11000.
    const uint32_t base = m.nextBlock_;
    m.nextBlock_ += 0x10000;
    // Committed pages come zeroed, whole pages at a time.
    m.memory_[base].assign((size + 0xFFF) & ~static_cast<SIZE_T>(0xFFF), 0);
    ++m.allocations_;
    return base;
  }

  static BOOL Free(Model& m, HANDLE process, LPVOID address, SIZE_T size, DWORD type) {
    Model::Handle* h = Handle(m, process);
    // The call needs size 0, MEM_RELEASE and a block's exact base. An address inside a block, or a
    // block already freed, counts as a misuse.
    if (!h || size != 0 || type != MEM_RELEASE || address > 0xFFFFFFFFu) return Misuse(m);
    if (!m.memory_.erase(static_cast<uint32_t>(address))) return Misuse(m);
    return true;
  }

  // The shell's bytes that a read or a write of `size` at `address` may
  // touch through `process`, or null.
  static uint8_t* Access(Model& m, HANDLE process, LPVOID address, SIZE_T size, DWORD right) {
    // The handle must carry the given right, and the whole range must lie inside one block.
    Model::Handle* h = Handle(m, process);
    uint8_t* remote = Span(m, address, size);
    if (!h || !(h->access & right) || !remote) {
      Misuse(m);
      return nullptr;
    }
    return remote;
  }
};

namespace {

ShellModel* Model() { return ShellModel::Current(); }

// ---------------------------------------------------------------- the run time's windows

ui::Window* ProgramWindow(HWND h) {
  // Handle 0 is never a run-time window.
  if (h == 0 || !ui::HasRuntime()) return nullptr;
  return ui::Rt().FindByHandle(h);
}

// The run time and window pointers record which window the entry was made for, so that a reused
// handle or a new run time can be recognised.
struct WindowEntry {
  const ui::Runtime* runtime;
  const ui::Window* window;
  WNDPROC procedure;
  LONG exStyle;
};

std::map<HWND, WindowEntry>& Entries() {
  static std::map<HWND, WindowEntry> entries;
  return entries;
}

// The entry of a window that exists now, made on first use. Entries of
// windows that went away are dropped first, so that a later window with the
// same handle starts afresh.
WindowEntry* EntryOf(HWND h) {
  // Drops any entry whose run time was replaced, or whose handle now names another window, before
  // the lookup.
  auto& entries = Entries();
  for (auto it = entries.begin(); it != entries.end();) {
    const bool alive = ui::HasRuntime() && it->second.runtime == &ui::Rt() &&
                       ui::Rt().FindByHandle(it->first) == it->second.window;
    it = alive ? std::next(it) : entries.erase(it);
  }
  ui::Window* w = ProgramWindow(h);
  if (!w) return nullptr;
  auto it = entries.find(h);
  // A new entry starts with DefWindowProcA, which answers 0 to everything, and with extended style
  // 0.
  if (it == entries.end()) it = entries.emplace(h, WindowEntry{&ui::Rt(), w, &DefWindowProcA, 0}).first;
  return &it->second;
}

// Procedures are only ever added to this table, so each token keeps its index.
std::vector<WNDPROC>& ProcedureTokens() {
  static std::vector<WNDPROC> tokens;
  return tokens;
}

// Looks like a code address, as the original's values do.
constexpr LONG kFirstProcToken = 0x00401000;

// A null pattern matches anything. Otherwise the comparison is exact and case-sensitive.
bool Matches(const char* want, const std::string& have) { return want == nullptr || have == want; }

}  // namespace

// ---------------------------------------------------------------- windows

HWND FindWindowA(const char* className, const char* windowName) {
  return FindWindowExA(0, 0, className, windowName);
}

HWND FindWindowExA(HWND parent, HWND childAfter, const char* className, const char* windowName) {
  // Candidates in order: among the top-level windows the run time's come
  // first, then the shell's; only the shell's windows have children.
  std::vector<std::pair<HWND, std::string>> candidates;  // handle, class; name checked below
  std::map<HWND, std::string> names;
  // Run-time windows are only top-level, and their names are their captions. Shell windows carry
  // empty names, so a search by a non-empty name finds only run-time windows.
  if (parent == 0 && ui::HasRuntime()) {
    for (ui::Window* w : ui::Rt().Windows()) {
      candidates.push_back({w->Handle(), kFormClassName});
      names[w->Handle()] = w->Caption();
    }
  }
  if (ShellModel* m = Model()) {
    // A parent that is not a shell window gives 0, even when it is a run-time window. With no
    // model, a non-zero parent gives no candidates at all.
    if (parent != 0 && !ShellAccess::Window(*m, parent)) return 0;
    for (const auto* w : ShellAccess::Children(*m, parent)) {
      candidates.push_back({w->handle, w->className});
      names[w->handle] = "";
    }
  }
  // The search starts after childAfter. If childAfter is not among the candidates, nothing is
  // found.
  bool searching = childAfter == 0;
  for (const auto& [handle, cls] : candidates) {
    if (!searching) {
      searching = handle == childAfter;
      continue;
    }
    if (Matches(className, cls) && Matches(windowName, names[handle])) return handle;
  }
  return 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (WindowEntry* e = EntryOf(window)) {
    const WNDPROC procedure = e->procedure;  // the entry may go while it runs
    return CallWindowProcA(procedure, window, message, wParam, lParam);
  }
  // Shell windows get the model's replies, and any other handle gets 0.
  if (ShellModel* m = Model(); m && ShellAccess::Window(*m, window))
    return ShellAccess::Send(*m, window, message, wParam, lParam);
  return 0;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!rect) return false;
  if (ui::Window* w = ProgramWindow(window)) {
    // Turns left, top, width and height into right and bottom: left 10 with width 200 gives right
    // 210.
    const ui::Rect& r = w->Desc().rect;
    *rect = {r.left, r.top, r.left + r.width, r.top + r.height};
    return true;
  }
  if (ShellModel* m = Model())
    if (const auto* w = ShellAccess::Window(*m, window)) {
      *rect = w->rect;
      return true;
    }
  return false;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  if (ProgramWindow(window)) {
    // Program windows report this process's id and thread 1. Shell windows report the model's
    // process id, 4242 unless changed, and a fixed thread id.
    if (processId) *processId = static_cast<DWORD>(getpid());
    return 1;
  }
  if (ShellModel* m = Model(); m && ShellAccess::Window(*m, window)) {
    if (processId) *processId = m->ProcessId();
    return 0x0F10;
  }
  return 0;
}

LONG GetWindowLongA(HWND window, int index) {
  WindowEntry* e = EntryOf(window);
  if (!e) return 0;
  // The procedure comes back as a token from WindowProcToLong. Passing that token to
  // SetWindowLongA restores the procedure.
  if (index == GWL_WNDPROC) return WindowProcToLong(e->procedure);
  if (index == GWL_EXSTYLE) return e->exStyle;
  return 0;
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  if (index == GWL_WNDPROC) {
    const WNDPROC procedure = WindowProcFromLong(value);
    // An unknown token, or 0, changes nothing and returns 0. Otherwise the call returns the
    // previous procedure's token.
    return procedure ? WindowProcToLong(SetWindowProcA(window, procedure)) : 0;
  }
  WindowEntry* e = EntryOf(window);
  // Only GWL_EXSTYLE is stored. Other indices read as 0 and are ignored on write.
  if (!e || index != GWL_EXSTYLE) return 0;
  const LONG old = e->exStyle;
  e->exStyle = value;
  return old;
}

WNDPROC SetWindowProcA(HWND window, WNDPROC procedure) {
  WindowEntry* e = EntryOf(window);
  // A null procedure is refused, and the old one stays.
  if (!e || !procedure) return nullptr;
  const WNDPROC old = e->procedure;
  e->procedure = procedure;
  return old;
}

BOOL SetLayeredWindowAttributes(HWND window, DWORD /*colourKey*/, uint8_t alpha, DWORD flags) {
  WindowEntry* e = EntryOf(window);
  // WS_EX_LAYERED must be set first through SetWindowLongA. Without LWA_ALPHA the call returns
  // true but changes nothing. ProgramWindow cannot be null here, because EntryOf found the window.
  if (!e || !(e->exStyle & WS_EX_LAYERED)) return false;
  if (flags & LWA_ALPHA) ProgramWindow(window)->SetOpacity(alpha);
  return true;
}

UINT RegisterWindowMessageA(const char* name) {
  if (!name || !*name) return 0;
  static std::map<std::string, UINT> registered;
  std::string key(name);
  // Message names are compared without regard to case.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = registered.find(key);
  if (it != registered.end()) return it->second;
  // Ids count up from 0xC000 in order of first registration, and names that differ only in case
  // share an id. "Foo" and then "FOO" both give 0xC000, and "bar" gives 0xC001.
  const UINT id = 0xC000 + static_cast<UINT>(registered.size());
  registered.emplace(key, id);
  return id;
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null procedure gives 0.
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The same procedure always gets the same token, and each new one lies 0x10 above the last:
// 0x00401000, then 0x00401010.
LONG WindowProcToLong(WNDPROC procedure) {
  if (!procedure) return 0;
  auto& tokens = ProcedureTokens();
  auto it = std::find(tokens.begin(), tokens.end(), procedure);
  if (it == tokens.end()) it = tokens.insert(tokens.end(), procedure);
  return kFirstProcToken + 0x10 * static_cast<LONG>(it - tokens.begin());
}

WNDPROC WindowProcFromLong(LONG value) {
  const auto& tokens = ProcedureTokens();
  const LONG offset = value - kFirstProcToken;
  // The value must be at or above the first token, on a 0x10 step, and index an existing entry.
  // Anything else gives null.
  if (value < kFirstProcToken || offset % 0x10 != 0 || offset / 0x10 >= static_cast<LONG>(tokens.size()))
    return nullptr;
  return tokens[offset / 0x10];
}

void BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ui::HasRuntime()) return;
  // The handles are collected before any message is sent, so destroying windows does not disturb
  // the loop.
  std::vector<HWND> handles;
  for (ui::Window* w : ui::Rt().Windows()) handles.push_back(w->Handle());
  // A procedure may destroy windows: each is looked up again before it is sent.
  for (HWND h : handles)
    if (ProgramWindow(h)) SendMessageA(h, message, wParam, lParam);
}

// Clears every entry, discarding the procedures and styles that were set.
void ForgetWindows() { Entries().clear(); }

// ---------------------------------------------------------------- processes

HANDLE OpenProcess(DWORD access, BOOL /*inherit*/, DWORD processId) {
  ShellModel* m = Model();
  return m ? ShellAccess::Open(*m, access, processId) : 0;
}

// This pseudo-handle is never a key in the handle map, whose handles start at 0x104.
HANDLE GetCurrentProcess() { return -1; }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL /*inherit*/, DWORD options) {
  ShellModel* m = Model();
  return m ? ShellAccess::Duplicate(*m, sourceProcess, source, targetProcess, target, access, options) : false;
}

BOOL CloseHandle(HANDLE handle) {
  ShellModel* m = Model();
  return m ? ShellAccess::Close(*m, handle) : false;
}

LPVOID VirtualAllocEx(HANDLE process, LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
  ShellModel* m = Model();
  return m ? ShellAccess::Alloc(*m, process, address, size, allocationType, protect) : 0;
}

BOOL VirtualFreeEx(HANDLE process, LPVOID address, SIZE_T size, DWORD freeType) {
  ShellModel* m = Model();
  return m ? ShellAccess::Free(*m, process, address, size, freeType) : false;
}

BOOL WriteProcessMemory(HANDLE process, LPVOID address, const void* buffer, SIZE_T size, SIZE_T* written) {
  ShellModel* m = Model();
  // A null buffer or no model gives false without counting a misuse.
  uint8_t* remote = m && buffer ? ShellAccess::Access(*m, process, address, size, PROCESS_VM_WRITE) : nullptr;
  if (!remote) return false;
  std::memcpy(remote, buffer, size);
  // Transfers are all or nothing, so the count is always the full size.
  if (written) *written = size;
  return true;
}

BOOL ReadProcessMemory(HANDLE process, LPVOID address, void* buffer, SIZE_T size, SIZE_T* read) {
  ShellModel* m = Model();
  uint8_t* remote = m && buffer ? ShellAccess::Access(*m, process, address, size, PROCESS_VM_READ) : nullptr;
  if (!remote) return false;
  std::memcpy(buffer, remote, size);
  if (read) *read = size;
  return true;
}

}  // namespace win32
