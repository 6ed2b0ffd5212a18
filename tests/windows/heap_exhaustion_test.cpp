// With the heap exhausted, every operation that needs a buffer skips its output instead of
// failing. The library takes its buffers with the non-throwing new[]; this binary replaces
// that one form so a test can make it fail.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "korva/owindow.h"
#include "platform/scripted/scripted_host.h"
#include "tests/windows/screen_fixture.h"

namespace {
bool heap_exhausted = false;
}  // namespace

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    if (heap_exhausted) return nullptr;
    try {
        return ::operator new[](n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

using namespace win_test;

struct exhausted_heap {
    exhausted_heap() { heap_exhausted = true; }
    ~exhausted_heap() { heap_exhausted = false; }
};

TEST(HeapExhaustion, BufferOperationsSkipTheirOutput) {
    pc::scripted_host h;
    EXPECT_EQ(h.run([&] {
        boot();
        paint_background();
        std::vector<uint8_t> before = snapshot();
        oScreen s;
        oWindow w(10, 5, 30, 8, 15, 1, 1);
        exhausted_heap none;
        s.fillarea(1, 1, 80, 25, 1, 2, 'x');
        s.drawbox(1, 1, 20, 10, 1, 2, 0);
        s.absfillarea(1, 1, 80, 25, 1, 2, 'x');
        s.absdrawline(3, 1, 80, 1, 2, 0);
        s.absdrawbox(1, 1, 20, 10, 1, 2, 1);
        EXPECT_EQ(snapshot(), before);

        image im;
        EXPECT_EQ(s.save_image(1, 1, 10, 10, im), nullptr);
        s.restore_image(1, 1, im);
        s.save_screen();
        s.restore_screen();
        EXPECT_EQ(snapshot(), before);

        s.activate_virtual();
        EXPECT_EQ(virtualon, 0);
        EXPECT_EQ(vvseg, vseg) << "output stays on the display";
        s.deactivate_virtual();

        // no background saved and no row buffers for the frame: only the single cells of
        // the boxes and the grip are drawn
        w.openwin();
        EXPECT_TRUE(background(10, 5));
        EXPECT_EQ(ch(13, 5), 0xFE);
        w.writeat(1, 1, 14, 1, "lost");
        EXPECT_TRUE(background(11, 6));
        w.chwriteat(1, 1, 14, 1, 'k');  // single cells need no buffer
        EXPECT_EQ(ch(11, 6), 'k');
        w.expandwin();
        w.contractwin();
        w.closewin();
    }),
              "");
}

}  // namespace
