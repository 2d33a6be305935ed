#include "screen/console.h"
#include "screen/frontend.h"
#include "shell/app.h"
#include "shell/rescue.h"
#include "term/terminal.h"

int main() {
    install_rescue();
    console_reset();
    if (!terminal_start()) return 1;
    set_frontend(&terminal_frontend());
    app_main();
}
