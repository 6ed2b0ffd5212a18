/*
 * Holds the shared screen globals and sets them for drawing. KORVA_SETUP reads the current video
 * mode and picks the display's segment from it. Code that uses FWIDTH or vvseg:vvofs has to run
 * after it, and again after reset_video_state, which puts the load values back.
 */
#include "korva/video.h"

#include "korva/library_state.h"
#include "korva/mouse.h"
#include "platform/memory.h"

namespace {

constexpr int16_t kLoadRows = 25, kLoadCols = 80;

}  // namespace

int16_t sLen = kLoadRows;
int16_t sWid = kLoadCols;
int16_t FWIDTH = 0;
int16_t Oldvmode = 0;
uint16_t vseg = 0, vofs = 0, vvseg = 0, vvofs = 0;

pc::regblock regs{};
pc::segregs sregs{};

void korva::reset_video_state() {
    sLen = kLoadRows;
    sWid = kLoadCols;
    FWIDTH = 0;
    Oldvmode = 0;
    vseg = vofs = vvseg = vvofs = 0;
    regs = {};
    sregs = {};
}

const uint8_t boxstyles[12] = {
    0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9,  // single line
    0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC,  // double line
};

const int16_t vmodes[8][3] = {
    {0x03, 25, 80},  {0x50, 30, 80},  {0x51, 43, 80},  {0x52, 60, 80},
    {0x53, 25, 132}, {0x58, 30, 132}, {0x59, 43, 132}, {0x5A, 60, 132},
};

int video_mode() {
    regs.h.ah = 0x0F;
    pc::interrupt(0x10, regs);
    return regs.h.al;
}

void KORVA_SETUP() {
    initmouse();
    Oldvmode = int16_t(video_mode());
    vseg = vvseg = Oldvmode == 7 ? pc::kMonoSeg : pc::kColourSeg;
    vofs = vvofs = 0;
    // 160 for 80 columns; while this is 0, cell_offset puts every row on top of the first.
    FWIDTH = int16_t(2 * sWid);
}
