// folder: the folder a program keeps its books in, for tomehold, thcheck and thbooks. It is
// the current folder, or the one -C DIR names, or, without -C, the one the variable
// TOMEHOLD_DIR names. -C works as git's does: "-C DIR" or "-CDIR", given again each one
// relative to the one before ("-C shop -C 2026" is shop/2026), an empty one changing
// nothing. The program changes to the folder before it opens anything, so its store's file
// names are the same in every folder.
#pragma once

#include <string>
#include <vector>

namespace cli {

class folder {
  public:
    // Takes the -C at argv[i] ("-C" and the next argument, or "-CDIR"), i moved past it;
    // false when it is not one. A -C without a folder is one, with missing() set.
    bool take(int argc, char** argv, int& i);
    bool missing() const { return missing_; }
    // One more folder, after those taken.
    void add(std::string dir) { dirs_.push_back(std::move(dir)); }

    // Changes to the folder: the -C folders in turn, or TOMEHOLD_DIR when none was given;
    // false, with the line to say ("shop: No such file or directory"), when one cannot be
    // entered.
    bool enter(std::string* why);
    // Whether the folder entered is TOMEHOLD_DIR's: then file names the user gives are the
    // current folder's, not the books' (see absolute).
    bool fromenvironment() const { return fromenv_; }
    // A file name given on the command line as the folder the program started in has it.
    const std::string& startedin() const { return start_; }

  private:
    std::vector<std::string> dirs_;
    bool missing_ = false;
    bool fromenv_ = false;
    std::string start_;
};

// name made absolute from the folder dir, unless it is absolute already or "-".
std::string fromfolder(const std::string& dir, const std::string& name);

}  // namespace cli
