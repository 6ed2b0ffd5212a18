// hello in a terminal: the program linked with the terminal host.
#include "hello.h"

int main() {
    return hello();
}
