/* Tarvex: reader of ASAM MDF 3.x and 4.x measurement files.

   A caller creates a reader handle with TvxInitDll, passes it first to every other function
   and ends it with TvxExitDll. Functions return 1 for success and 0 for failure, a count
   (0 when there is nothing), -1 where an index or size cannot be given, a null pointer for
   a missing text and 1e308 for a missing value. Texts are zero-terminated UTF-16. A text
   returned as a pointer belongs to the handle and stays valid until the next call on the
   same handle that returns a text; buffers a caller passes in hold 256 characters. A handle
   is used by one thread at a time.

   The value functions keep the records they read from the loaded group (inflated, for
   compressed data), so that reading further signals of the group reads the file no more;
   TvxLoadGroup, opening a file and TvxExitDll release them. The environment variable
   TARVEX_GROUP_CACHE_MB, read when a handle is made, bounds what a handle keeps, in
   megabytes (256 when it is not set; 0 keeps nothing).

   The blocks that describe a file (groups, channels, names, conversions) are read through
   windows of the file that the handle keeps by recent use, so that a file is read about
   once whichever way its writer laid them out. The windows hold at most 1 MiB of the open
   file, so that a handle keeps no more than what TARVEX_GROUP_CACHE_MB allows the records
   plus 1 MiB (and the data block it is reading). Opening a file and TvxExitDll release
   them. */
#ifndef TARVEX_H
#define TARVEX_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(_WIN32)
#define TARVEX_API __declspec(dllexport)
#else
#define TARVEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TvxReader* TvxHandle;

/* Missing value of the value functions. */
#define TVX_NO_VALUE 1e308

TARVEX_API TvxHandle TvxInitDll(void);
TARVEX_API void TvxExitDll(TvxHandle handle);

/* Opening a file (MDF 4 and MDF 3) and its start time. */
TARVEX_API int TvxOpenMDF4(TvxHandle handle, const char16_t* path);
TARVEX_API int64_t TvxGetFileTime(TvxHandle handle);
TARVEX_API double TvxGetTimeFraction(TvxHandle handle);
TARVEX_API uint64_t TvxGetNanoTimeUTC(TvxHandle handle);
TARVEX_API int TvxGetTimerQualityClass(TvxHandle handle);
TARVEX_API int TvxGetVersion(TvxHandle handle);
TARVEX_API int Tvxget_tz_offset_min(TvxHandle handle);
TARVEX_API int Tvxget_dst_offset_min(TvxHandle handle);
TARVEX_API int Tvxget_time_flags(TvxHandle handle);
/* The MDF4File object of the handle, at the handle's own address. */
TARVEX_API void* TvxGetMDF4File(TvxHandle handle);

/* Groups and signals. */
TARVEX_API int TvxGetNGroups(TvxHandle handle);
TARVEX_API const char16_t* TvxGetGroupName(TvxHandle handle, int group);
/* What the last TvxOpenMDF4 could not read of the file: a link that leads to no block of its
   kind inside the file or back into its own chain, records a group states and its data does
   not hold, named with what it leaves out ("damaged file: the groups after group 1 could not
   be read: ..."); the first loss, and how many more there are. A channel whose conversion is
   lost, or that the reader can't compute (a formula it can't parse or that divides by zero for
   every value, a type it does not compute), is left out of its group (never given raw values
   as physical ones), and so is a channel whose bits or invalidation bit reach past its group's
   record; a name that is lost is given as "Signal<n>" or "Time" and named here. The open reads no compressed data: the
   first TvxLoadGroup of a group inflates its DZ blocks once, and one that does not inflate to
   its stated length ends the group's samples before it and is named here from then on. Null
   when the file was read whole or no
   file was opened. After an open that failed it says why, when the damage was the reason. */
TARVEX_API const char16_t* TvxGetOpenWarning(TvxHandle handle);
TARVEX_API int TvxLoadGroup(TvxHandle handle, int group);
TARVEX_API int TvxGetNSignals(TvxHandle handle);
/* The records of the loaded group that its data holds, at most those the group states. */
TARVEX_API int64_t TvxGetNSamples(TvxHandle handle);
TARVEX_API const char16_t* TvxLoadTimeSignal(TvxHandle handle);
TARVEX_API const char16_t* TvxLoadSignal(TvxHandle handle, int signal);
/* The loaded signal's (else the time signal's) layout; factor and offset are those of a linear
   conversion, 1 and 0 without one (or with an identity, or one that gives texts only, whose raw
   codes are the values), and 1e308 for any other conversion, which no factor describes. */
TARVEX_API int TvxGetSignalDetail(TvxHandle handle, int* data_type, int* first_bit, int* bit_count, double* factor,
                                  double* offset, double* raw_minimum, double* raw_maximum, int* no_values,
                                  int* invalidation_bit);

/* Records and raw values of the current MDF 4 group. */
TARVEX_API int TvxGetRecordSize(TvxHandle handle);
TARVEX_API int TvxGetInvalidBytes(TvxHandle handle);
TARVEX_API int TvxGetRecord(TvxHandle handle, int64_t first_record, int64_t last_record, uint8_t* buffer);

/* Values of the time signal (time flag 1) or the current signal (time flag 0). */
TARVEX_API double TvxGetFirstTimestamp(TvxHandle handle);
TARVEX_API double TvxGetLastTimestamp(TvxHandle handle);
TARVEX_API int64_t TvxTimeToIndex(TvxHandle handle, double time, int start_index);
TARVEX_API int64_t TvxGetData(TvxHandle handle, int time_flag, int first_index, int last_index, double* values);
TARVEX_API int64_t TvxGetDataEx(TvxHandle handle, int time_flag, int first_index, int last_index, double* values);
TARVEX_API int TvxCacheData(TvxHandle handle, int time_flag, int first_index, int last_index);
TARVEX_API double TvxGetCachedValue(TvxHandle handle, int time_flag, int index);

/* Signal properties; every buffer holds 256 characters. */
TARVEX_API int TvxGetTimeSignal(TvxHandle handle, char16_t* unit, int* monotony, double* minimum, double* maximum,
                                double* raster, int* is_virtual);
TARVEX_API int TvxGetSignal(TvxHandle handle, char16_t* display_name, char16_t* alias, char16_t* unit,
                            char16_t* comment, int* discrete);

/* Sample reduction of the current group. */
TARVEX_API int TvxGetNoOfSRBlocks(TvxHandle handle);
TARVEX_API double TvxGetSRdt(TvxHandle handle, int block);
TARVEX_API int TvxGetSRCycleCount(TvxHandle handle, int block);
TARVEX_API int TvxCacheSRData(TvxHandle handle, int block, int time_flag, int first_index, int last_index);
TARVEX_API int TvxGetCachedSRValues(TvxHandle handle, int time_flag, int index, double* minimum, double* maximum,
                                    double* mean);

/* Block comments; never null. */
TARVEX_API const char16_t* TvxGetComment(TvxHandle handle, int block_kind, int element);

#ifdef __cplusplus
}
#endif

#endif /* TARVEX_H */
