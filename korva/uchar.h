// The library's byte: characters, colours and attributes are unsigned bytes.
#pragma once

using uchar = unsigned char;
