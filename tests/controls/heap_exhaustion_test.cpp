// With the heap exhausted, the controls skip what needs a buffer instead of throwing: the
// texts they draw and the records they add. This binary replaces every form of operator new
// and delete (over malloc and free, so the sanitizers see matching pairs) so that a test can
// make the throwing forms throw and the others fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "korva/obutton.h"
#include "korva/oio.h"
#include "korva/omenu.h"
#include "platform/memory.h"
#include "tests/controls/controls_support.h"

namespace {
bool heap_exhausted = false;

void* take(std::size_t n) {
    return heap_exhausted ? nullptr : std::malloc(n == 0 ? 1 : n);
}
void* take_or_throw(std::size_t n) {
    void* p = take(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) {
    return take_or_throw(n);
}
void* operator new[](std::size_t n) {
    return take_or_throw(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return take(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return take(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using controls_test::boot;

struct exhausted_heap {
    exhausted_heap() { heap_exhausted = true; }
    ~exhausted_heap() { heap_exhausted = false; }
};

// One window holding a form and buttons, and a menu beside it.
struct panel : oIO, oButton {
    panel() {
        setwindow(1, 1, 40, 8, 15, 1, 0);
        addfield(2, 2, 10, 1, 1, "Name : ", "a message");
        addbutton(" ~OK ", 2, 5, 0, 2, 15, 2, 14);
        addbutton(" Plain ", 10, 5, 0, 2, 15, 2, 14);
    }
    void display_info() override {
        oIO::display_info();
        oButton::display_info();
    }
    int handle_key_event() override { return oIO::handle_key_event(); }
    int handle_mouse_event() override { return oIO::handle_mouse_event(); }
};

struct menu : oMenu {
    menu() {
        setmenu(50, 2, 15, 1, 14, 0, 3, 15, 0);
        addoption("~Add");
        addoption("Plain");
    }
};

// The 80 by 25 screen's cells.
std::vector<uint8_t> screen() {
    const uint8_t* d = pc::display_memory();
    return std::vector<uint8_t>(d, d + 25 * 160);
}

TEST(ControlsHeapExhaustion, TextsThatNeedACopyAreSkipped) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        menu m;
        std::strcpy(p.getfield(1), "abc");
        p.openwin();
        m.openmenu();
        const std::vector<uint8_t> before = screen();
        {
            // Each call would change the screen if it drew: button 1 is current, button 2
            // is not, the options are drawn in other colours, the field holds text.
            exhausted_heap none;
            EXPECT_NO_THROW({
                p.writelabel(1);
                p.writehilabel(2);
                m.writeoption(1, 0, 7);
                m.writeoption(2, 0, 7);
                p.clearfield(1);
                p.clear_message();
                p.showfield(1);
                p.display_message();
            });
        }
        EXPECT_EQ(screen(), before) << "nothing drawn, nothing by halves";
        const uint8_t lit = h.attr(5, 6);
        p.writelabel(1);
        EXPECT_NE(h.attr(5, 6), lit) << "with a heap again, the label is drawn";
    }),
              "");
}

TEST(ControlsHeapExhaustion, WhatCannotBeAddedIsDropped) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        panel p;
        menu m;
        {
            exhausted_heap none;
            EXPECT_NO_THROW({
                p.addfield(2, 3, 10, 1, 1, "More : ", "");
                p.addbutton(" More ", 20, 5, 0, 2, 15, 2, 14);
                m.addoption("More");
            });
        }
        EXPECT_EQ(p.numfields(), 1);
        EXPECT_EQ(p.getfield(2), nullptr);
        m.addoption("Last");
        m.openmenu();
        EXPECT_EQ(controls_test::cells(h, 54, 5, 4), "Last") << "the dropped option left no gap";
        p.addbutton(" Last ", 20, 5, 0, 2, 15, 2, 14);
        p.openwin();
        EXPECT_EQ(controls_test::cells(h, 22, 6, 4), "Last");
    }),
              "");
}

}  // namespace
