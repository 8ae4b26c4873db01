/* Opens a fixture through the exported C functions and checks what a caller sees:
   groups, their names, signal names and counts, the start time and the failure results. */
#include <stdio.h>
#include <string.h>

#include "tarvex.h"

/* CHECK adds to this count and main turns it into the exit status, so one run reports each failing
   check instead of stopping at the first. */
static int failures = 0;

/* The do/while (0) makes the macro a single statement that takes a semicolon, also under an if
   without braces. */
#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

/* A UTF-16 text equals an ASCII text. */
static int Equals(const char16_t* text, const char* ascii) {
  /* A NULL text equals nothing, so a getter that returns NULL fails its check instead of crashing
     the test. */
  if (!text) return 0;
  for (; *ascii; ++ascii, ++text)
    if (*text != (char16_t)(unsigned char)*ascii) return 0;
  /* A shorter text has already failed in the loop, where its ending 0 met a letter; this rejects a
     longer one, such as "Engine2" against "Engine". */
  return *text == 0;
}

/* The path as UTF-16, decoding UTF-8 sequences of up to three bytes. */
static int WidePath(const char* path, char16_t* out, size_t capacity) {
  size_t n = 0;
  const unsigned char* p = (const unsigned char*)path;
  while (*p) {
    unsigned value;
    int more;
    if (*p < 0x80) {
      value = *p;
      more = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      /* The lead byte keeps its low bits and each following byte adds six: C3 A9 gives 3, then 3
         << 6 | 0x29 = 0xE9. */
      value = *p & 0x1F;
      more = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      value = *p & 0x0F;
      more = 2;
    } else
      return 0;
    ++p;
    for (; more > 0; --more, ++p) {
      /* The string's ending zero fails this test too, so a sequence cut short is refused without
         reading past the end. */
      if ((*p & 0xC0) != 0x80) return 0;
      value = value << 6 | (*p & 0x3F);
    }
    /* One unit stays free for the ending zero: a capacity of 260 takes at most 259 units. */
    if (n + 1 >= capacity) return 0;
    /* Three bytes carry at most 16 bits, so the value fits one unit; longer sequences, which need
       a surrogate pair, were refused above. */
    out[n++] = (char16_t)value;
  }
  out[n] = 0;
  return 1;
}

int main(int argc, char** argv) {
  char16_t path[260];
  TvxHandle handle;
  if (argc != 2 || !WidePath(argv[1], path, sizeof path / sizeof path[0])) {
    fprintf(stderr, "usage: tarvex_c_api_test FILE.mf4\n");
    return 2;
  }

  /* A null handle gives the failure results. */
  CHECK(TvxGetNGroups(NULL) == 0);
  CHECK(TvxLoadSignal(NULL, 0) == NULL);
  CHECK(TvxGetRecordSize(NULL) == -1);
  CHECK(TvxGetCachedValue(NULL, 0, 0) == TVX_NO_VALUE);
  TvxExitDll(NULL);

  handle = TvxInitDll();
  CHECK(handle != NULL);
  /* The remaining checks need an object, so the run ends here as failed. */
  if (!handle) return 1;
  CHECK(TvxGetMDF4File(handle) == (void*)handle);
  CHECK(TvxGetVersion(handle) == 0);

  CHECK(TvxOpenMDF4(handle, path) == 1);
  CHECK(TvxGetVersion(handle) == 410);
  CHECK(TvxGetNGroups(handle) == 2);
  CHECK(Equals(TvxGetGroupName(handle, 0), "Engine"));
  CHECK(Equals(TvxGetGroupName(handle, 1), "Group2"));
  CHECK(TvxGetGroupName(handle, 2) == NULL);
  CHECK(TvxGetOpenWarning(handle) == NULL);
  CHECK(TvxGetFileTime(handle) == 2);
  CHECK(TvxGetTimeFraction(handle) == 0.5);
  /* The start time in nanoseconds combines the two values before it: 2 s and 0.5 s give
     2,500,000,000. */
  CHECK(TvxGetNanoTimeUTC(handle) == 2500000000u);

  CHECK(TvxLoadGroup(handle, 0) == 1);
  CHECK(TvxGetNSignals(handle) == 2);
  CHECK(TvxGetNSamples(handle) == 4);
  CHECK(Equals(TvxLoadTimeSignal(handle), "t"));
  /* The time signal is not among the numbered signals: index 1 is the second of the two counted
     above, and index 2 is past the end. */
  CHECK(Equals(TvxLoadSignal(handle, 1), "Torque"));
  CHECK(TvxLoadSignal(handle, 2) == NULL);
  {
    int data_type, first_bit, bit_count, no_values, invalidation_bit;
    double factor, offset, raw_minimum = 0, raw_maximum = 0;
    /* TvxGetSignalDetail takes no signal index, so this load chooses the signal it describes. */
    CHECK(TvxLoadSignal(handle, 0) != NULL);
    CHECK(TvxGetSignalDetail(handle, &data_type, &first_bit, &bit_count, &factor, &offset, &raw_minimum, &raw_maximum,
                             &no_values, &invalidation_bit) == 1);
    CHECK(first_bit == 64 && bit_count == 16 && factor == 1 && offset == 0 && invalidation_bit == -1);
    /* One NULL out pointer is enough for the call to fail. */
    CHECK(TvxGetSignalDetail(handle, NULL, &first_bit, &bit_count, &factor, &offset, &raw_minimum, &raw_maximum,
                             &no_values, &invalidation_bit) == 0);
  }

  CHECK(TvxLoadGroup(handle, 1) == 1);
  CHECK(TvxGetNSamples(handle) == 3);
  /* This group has no time signal, so NULL is the right answer although the group is loaded. */
  CHECK(TvxLoadTimeSignal(handle) == NULL);
  CHECK(Equals(TvxLoadSignal(handle, 0), "Signal0"));
  CHECK(TvxLoadGroup(handle, 2) == 0);
  CHECK(TvxGetComment(handle, 0, 0) != NULL);

  TvxExitDll(handle);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  /* The status is 1 rather than the count, because a process status keeps only eight bits and 256
     failures would read as success. */
  return failures ? 1 : 0;
}
