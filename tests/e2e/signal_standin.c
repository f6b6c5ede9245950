/* A stand-in for the installer in the launcher's signal tests: it takes hang-up, interrupt and
 * termination itself as the installer does (unless STANDIN_SIGNALS=default), says each one it
 * gets, reads an answer from standard input, and ends with STANDIN_STATUS at its end. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void say(const char* text) {
    if (write(1, text, strlen(text)) < 0) _exit(99);
}

static void on_signal(int number) {
    say(number == SIGHUP ? "got HUP\n" : number == SIGINT ? "got INT\n" : "got TERM\n");
}

static void take_signals(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal; /* no SA_RESTART: a signal ends a read, which is read again */
    sigaction(SIGHUP, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
}

/* One byte of standard input, retried when a signal ends the read; -1 at its end. */
static int next_byte(void) {
    char byte;
    for (;;) {
        ssize_t got = read(0, &byte, 1);
        if (got == 1) return (unsigned char)byte;
        if (got == 0 || (got < 0 && errno != EINTR)) return -1;
    }
}

/* Says the first line of standard input as the answer, then reads on to the input's end. */
static void read_answer(void) {
    char answer[256];
    size_t length = 0;
    int byte;
    while ((byte = next_byte()) != -1 && byte != '\n' && length + 1 < sizeof answer) {
        answer[length++] = (char)byte;
    }
    answer[length] = 0;
    say("answer=");
    say(answer);
    say("\n");
    while (byte != -1) byte = next_byte();
}

int main(void) {
    const char* signals = getenv("STANDIN_SIGNALS");
    if (!signals || strcmp(signals, "default") != 0) take_signals();
    char line[32];
    snprintf(line, sizeof line, "ready %ld\n", (long)getpid());
    say(line);
    read_answer();
    const char* status = getenv("STANDIN_STATUS");
    return status ? atoi(status) : 0;
}
