#pragma once
// A window built when it is first needed and kept for the rest of the run.
// Most runs never open most of the program's dialogs, and building all of
// them before the main window showed made every start wait for them.

#include <functional>
#include <memory>

template <class W>
class TLazyWindow {
public:
    void SetMaker(std::function<std::unique_ptr<W>()> make) { make_ = std::move(make); }
    // The window, built now if it was not yet; null without a maker.
    W *get() {
        if (!window_ && make_) window_ = make_();
        return window_.get();
    }
    W *operator->() { return get(); }
    W &operator*() { return *get(); }
    // The window if it was built, without building it.
    W *IfBuilt() const { return window_.get(); }
    // Destroys the window; nothing builds it again (the program is ending).
    void reset() {
        make_ = nullptr;
        window_.reset();
    }
    // For parts that only need the window when they show it.
    std::function<W *()> Getter() {
        return [this] { return get(); };
    }

private:
    std::function<std::unique_ptr<W>()> make_;
    std::unique_ptr<W> window_;
};
