/*
 * Turns a steps file into the flat list a picture run plays through. read_steps hands each line to
 * parse_line, which appends its steps and returns an empty string, or the reason the line is
 * wrong; the first reason ends the reading and no list is returned. One line can become many
 * steps, each carrying the line's number and text for messages.
 */
#include "tools/pictures/steps.h"

#include <fstream>
#include <sstream>

#include "platform/key_names.h"

namespace {

// Takes exactly n numbers of at least 1; anything left over fails, so "10 5 7" is refused for n =
// 2.
bool read_ints(std::istringstream& in, int* out, int n) {
    for (int i = 0; i < n; ++i)
        if (!(in >> out[i]) || out[i] < 1) return false;
    std::string rest;
    return !(in >> rest);
}

// The steps of one line, or the reason it is not one.
std::string parse_line(const std::string& text, int line, std::vector<picture_step>& out) {
    std::istringstream in(text);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') return "";
    picture_step s{line, text, {}, {}};
    if (verb == "key") {
        std::string name;
        int n = 0;
        while (in >> name) {
            pc::input_event e{};
            if (!pc::key_by_name(name, e)) return "no PC key is named " + name;
            s.events = {e};
            out.push_back(s);
            ++n;
        }
        return n == 0 ? "key names no key" : "";
    }
    if (verb == "type") {
        // Cut from the raw line because reading by words would lose spaces; only the one after the
        // verb is dropped.
        std::string rest = text.substr(text.find("type") + 4);
        if (rest.size() < 2 || rest[0] != ' ') return "type has no text";
        for (char c : rest.substr(1)) {
            s.events = {pc::input_event::byte(uint8_t(c))};
            out.push_back(s);
        }
        return "";
    }
    if (verb == "click") {
        int xy[2];
        if (!read_ints(in, xy, 2)) return "click takes a column and a row";
        // Columns and rows count from 1 in the file and from 0 in events. Both events share a
        // step, so one wait delivers them.
        s.events = {pc::input_event::pressed(0, xy[0] - 1, xy[1] - 1),
                    pc::input_event::released(0, xy[0] - 1, xy[1] - 1)};
        out.push_back(s);
        return "";
    }
    if (verb == "drag") {
        int v[4];
        if (!read_ints(in, v, 4)) return "drag takes two columns and rows";
        int x = v[0], y = v[1];
        s.events = {pc::input_event::pressed(0, x - 1, y - 1)};
        out.push_back(s);
        // Both axes advance together until one arrives: 2,2 to 5,3 passes 3,3 and 4,3. Equal ends
        // give no moves.
        while (x != v[2] || y != v[3]) {
            x += v[2] > x ? 1 : v[2] < x ? -1 : 0;
            y += v[3] > y ? 1 : v[3] < y ? -1 : 0;
            s.events = {pc::input_event::moved(x - 1, y - 1)};
            out.push_back(s);
        }
        s.events = {pc::input_event::released(0, x - 1, y - 1)};
        out.push_back(s);
        return "";
    }
    if (verb == "picture") {
        std::string name, more;
        if (!(in >> name) || (in >> more)) return "picture takes one name";
        if (name.find('/') != std::string::npos) return "a picture's name is not a path";
        s.picture = name;
        out.push_back(s);
        return "";
    }
    return "no step is called " + verb;
}

}  // namespace

std::optional<std::vector<picture_step>> read_steps(const std::string& path, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = path + ": cannot be opened";
        return std::nullopt;
    }
    std::vector<picture_step> steps;
    std::string text;
    for (int line = 1; std::getline(f, text); ++line) {
        std::string why = parse_line(text, line, steps);
        if (!why.empty()) {
            error = path + ":" + std::to_string(line) + ": " + why;
            return std::nullopt;
        }
    }
    return steps;
}
