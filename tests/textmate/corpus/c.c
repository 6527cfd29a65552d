/* Sample C for comparing highlighters. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stdint.h>
#include <errno.h>
#include "local.h"

#define BUFFER_SIZE 4096
// The chosen argument is evaluated twice, so arguments must have no side effects.
#define MIN(a, b) ((a) < (b) ? (a) : (b))
// fmt must be a string literal, since it is joined to its neighbours, and at least one argument
// has to follow it.
#define LOG(fmt, ...) fprintf(stderr, "[%s:%d] " fmt "\n", __FILE__, __LINE__, __VA_ARGS__)
#ifndef VERSION
#define VERSION "1.0"
#endif
#if defined(_WIN32)
#include <windows.h>
#elif defined(__unix__)
#include <unistd.h>
#endif

typedef unsigned char byte;
typedef struct node {
    int value;
    struct node *next;
} node_t;

// Counting goes on from the given value: RED is 0, GREEN 5 and BLUE 6.
enum color { RED, GREEN = 5, BLUE };

union number {
    int i;
    float f;
};

static const char *names[] = {"alpha", "beta", "gamma", NULL};
static volatile int running = 1;
extern int global_counter;
const double ratio = 1.5e-3;
unsigned long mask = 0xFF00FFUL;
long long big = 1234567890LL;
char newline = '\n';
char quote = '\'';
int octal = 0755;

// Returns the new head, which the caller must store. It exits the program when memory runs out, so
// the result is never NULL.
static node_t *push(node_t *head, int value) {
    node_t *n = malloc(sizeof *n);
    if (n == NULL) {
        perror("malloc");
        exit(EXIT_FAILURE);
    }
    n->value = value;
    n->next = head;
    return n;
}

static void free_list(node_t *head) {
    while (head != NULL) {
        // The link has to be read before free(), after which head may not be touched.
        node_t *next = head->next;
        free(head);
        head = next;
    }
}

static size_t count_words(const char *text) {
    size_t count = 0;
    int in_word = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\n') {
            in_word = 0;
        } else if (!in_word) {
            // A word is counted at its first character, so runs of blanks add nothing: "a b  c"
            // gives 3.
            in_word = 1;
            count++;
        }
    }
    return count;
}

int compare_ints(const void *a, const void *b) {
    int x = *(const int *)a, y = *(const int *)b;
    // Gives -1, 0 or 1 without subtracting the values themselves, which could overflow for large
    // ints of opposite sign.
    return (x > y) - (x < y);
}

// On success the caller owns *out and must free it; an empty file gives NULL and length 0. When -1
// is returned, neither output has been written.
int read_file(const char *path, char **out, size_t *len) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        LOG("cannot open %s: %s", path, strerror(errno));
        return -1;
    }
    char buffer[BUFFER_SIZE];
    size_t total = 0, n;
    char *data = NULL;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        // The extra byte leaves room for the terminator. A failed realloc keeps the old block
        // alive, hence the free(data) below.
        char *grown = realloc(data, total + n + 1);
        if (!grown) {
            free(data);
            fclose(f);
            return -1;
        }
        data = grown;
        memcpy(data + total, buffer, n);
        total += n;
    }
    fclose(f);
    if (data) data[total] = '\0';
    *out = data;
    *len = total;
    return 0;
}

int main(int argc, char *argv[]) {
    node_t *list = NULL;
    int numbers[] = {5, 3, 9, 1, 7};
    size_t count = sizeof numbers / sizeof numbers[0];
    qsort(numbers, count, sizeof(int), compare_ints);
    for (size_t i = 0; i < count; i++) {
        list = push(list, numbers[i]);
    }
    int sum = 0;
    for (node_t *n = list; n; n = n->next) sum += n->value;
    printf("sum=%d min=%d words=%zu\n", sum, MIN(numbers[0], numbers[1]), count_words("a b  c"));
    switch (argc) {
    case 1:
        puts("no arguments");
        break;
    case 2: {
        char *text;
        size_t len;
        if (read_file(argv[1], &text, &len) == 0) {
            printf("%zu bytes\n", len);
            free(text);
        }
        break;
    }
    default:
        // Skips the declarations below, which is fine because the cleanup code uses just list and
        // sum, both set before the switch.
        goto cleanup;
    }
    do {
        running--;
    } while (running > 0);
    union number num = {.i = 42};
    enum color c = GREEN;
    struct { int x, y; } point = {1, 2};
    // The numbers sum to 25, so 25 & 15 = 9; bit 3 is already set in it and flags starts as 9.
    uint8_t flags = (uint8_t)(sum & 0x0F) | (1u << 3);
    flags ^= ~flags >> 1;
    printf("%d %d %d %s %f %lu %lld %c %d\n", num.i, c, point.x + point.y, names[0], ratio, mask, big, newline, flags);
cleanup:
    free_list(list);
    return sum > 0 ? 0 : 1; // done
}
