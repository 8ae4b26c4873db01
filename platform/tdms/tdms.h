#pragma once
// TDMS files (National Instruments' published format): a reader and a writer behind the
// DDC_ entry points of NI's TDMS C library, so that code written against that library's
// calls reads and writes the same files here.
//
// Reading: DDC_OpenFileEx walks every segment's lead-in and metadata once and keeps, per
// channel, where its raw data lie; values are read from the file on request. Segments with
// incremental metadata, repeated raw-data indices, several chunks, interleaved and
// big-endian raw data are understood; DAQmx raw data are refused. Every count, string
// length and value count is bounded by the bytes left in its segment before anything is
// allocated: a corrupt or truncated file gives DDC_InvalidFileFormat, never a crash. Bytes
// after a whole segment that begin no lead-in end the segments read; they are counted
// (DDC_GetFileTrailingBytes), and the segments before them read in full.
// Property texts are UTF-8, as TDMS stores them.
//
// Writing: DDC_CreateFile refuses an existing file; groups, channels, properties and values
// are kept in memory, and DDC_SaveFile writes one segment through a temporary file that is
// renamed over the target at the end.
//
// Properties read as numbers convert from any numeric type the file stores them in;
// DDC_GetDataValuesAsDouble (an addition of ours) reads any numeric channel as doubles.
// A handle is used by one thread at a time.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DDCFile* DDCFileHandle;
typedef struct DDCObject* DDCChannelGroupHandle;
typedef struct DDCObject* DDCChannelHandle;

typedef enum {
  DDC_UInt8 = 5,
  DDC_Int16 = 2,
  DDC_Int32 = 3,
  DDC_Float = 9,
  DDC_Double = 10,
  DDC_String = 23,
  DDC_Timestamp = 30,
} DDCDataType;

enum {
  DDC_NoError = 0,
  DDC_OutOfMemory = -6601,
  DDC_InvalidArgument = -6602,
  DDC_InvalidDataType = -6603,
  DDC_PropertyDoesNotExist = -6604,
  DDC_DataTypeNotSupported = -6605,
  DDC_FileDoesNotExist = -6606,
  DDC_FileAlreadyExists = -6607,
  DDC_InvalidFileFormat = -6608,
  DDC_CannotReadFile = -6609,
  DDC_CannotWriteFile = -6610,
  DDC_IndexOutOfRange = -6611,
  DDC_BufferTooSmall = -6612,
  DDC_FileIsReadOnly = -6613,
};

// A short English text for a DDC_ code; never null.
const char* DDC_GetLibraryErrorDescription(int code);

// Reading. fileType must be "TDMS"; a file is always opened read-only.
int DDC_OpenFileEx(const char* path, const char* fileType, int readOnly, DDCFileHandle* file);
// An addition of ours: the bytes of a file opened for reading, and the furthest byte its
// segments state they need (a lead-in's segment length, a raw-data chunk a writer stopped
// inside, a lead-in begun at the end). A stated end beyond the size: the file is cut short,
// and its channels hold only the values that lie within it.
int DDC_GetFileCut(DDCFileHandle file, unsigned long long* size, unsigned long long* statedEnd);
// An addition of ours: the bytes after the last whole segment that begin no segment (stray bytes
// a copy or a tool appended), which the reader passes over; 0 when every byte is a segment's.
int DDC_GetFileTrailingBytes(DDCFileHandle file, unsigned long long* bytes);
int DDC_CloseFile(DDCFileHandle file);

// String properties: the length without terminator, then the text into a buffer of at least
// length + 1 bytes. DDC_PropertyDoesNotExist when absent, DDC_InvalidDataType for a
// property that is not a string.
int DDC_GetFileStringPropertyLength(DDCFileHandle file, const char* property, unsigned int* length);
int DDC_GetFileProperty(DDCFileHandle file, const char* property, void* value, size_t valueSizeInBytes);
int DDC_GetChannelGroupStringPropertyLength(DDCChannelGroupHandle group, const char* property, unsigned int* length);
int DDC_GetChannelGroupProperty(DDCChannelGroupHandle group, const char* property, void* value,
                                size_t valueSizeInBytes);
int DDC_GetChannelStringPropertyLength(DDCChannelHandle channel, const char* property, unsigned int* length);
int DDC_GetChannelProperty(DDCChannelHandle channel, const char* property, void* value, size_t valueSizeInBytes);

int DDC_GetChannelGroupPropertyDouble(DDCChannelGroupHandle group, const char* property, double* value);
int DDC_GetChannelGroupPropertyInt32(DDCChannelGroupHandle group, const char* property, int* value);
int DDC_GetChannelPropertyDouble(DDCChannelHandle channel, const char* property, double* value);
int DDC_GetChannelPropertyFloat(DDCChannelHandle channel, const char* property, float* value);
int DDC_GetChannelPropertyInt32(DDCChannelHandle channel, const char* property, int* value);

int DDC_GetNumChannelGroups(DDCFileHandle file, unsigned int* count);
int DDC_GetChannelGroups(DDCFileHandle file, DDCChannelGroupHandle* groups, size_t count);
int DDC_GetNumChannels(DDCChannelGroupHandle group, unsigned int* count);
int DDC_GetChannels(DDCChannelGroupHandle group, DDCChannelHandle* channels, size_t count);

int DDC_GetDataType(DDCChannelHandle channel, DDCDataType* type);
int DDC_GetNumDataValues(DDCChannelHandle channel, unsigned long long* count);
// Values first .. first + count - 1 in the channel's own type (DDC_UInt8 .. DDC_Double).
int DDC_GetDataValues(DDCChannelHandle channel, size_t first, size_t count, void* values);
int DDC_GetDataValuesAsDouble(DDCChannelHandle channel, size_t first, size_t count, double* values);

// Writing. fileType must be "TDMS"; a group or channel name may be used once in its place.
// The texts become the file's "name", "description",
// "title" and "author" properties (null for none).
int DDC_CreateFile(const char* path, const char* fileType, const char* name, const char* description, const char* title,
                   const char* author, DDCFileHandle* file);
int DDC_AddChannelGroup(DDCFileHandle file, const char* name, const char* description, DDCChannelGroupHandle* group);
// Types DDC_UInt8, DDC_Int16, DDC_Int32, DDC_Float and DDC_Double.
int DDC_AddChannel(DDCChannelGroupHandle group, DDCDataType type, const char* name, const char* description,
                   const char* unitString, DDCChannelHandle* channel);
// Replaces the channel's values with `count` values of its type.
int DDC_SetDataValues(DDCChannelHandle channel, const void* values, size_t count);
int DDC_CreateFilePropertyString(DDCFileHandle file, const char* property, const char* value);
int DDC_CreateChannelGroupPropertyString(DDCChannelGroupHandle group, const char* property, const char* value);
int DDC_CreateChannelGroupPropertyDouble(DDCChannelGroupHandle group, const char* property, double value);
int DDC_CreateChannelGroupPropertyInt32(DDCChannelGroupHandle group, const char* property, int value);
int DDC_CreateChannelPropertyString(DDCChannelHandle channel, const char* property, const char* value);
int DDC_CreateChannelPropertyDouble(DDCChannelHandle channel, const char* property, double value);
int DDC_CreateChannelPropertyFloat(DDCChannelHandle channel, const char* property, float value);
int DDC_CreateChannelPropertyInt32(DDCChannelHandle channel, const char* property, int value);
int DDC_SaveFile(DDCFileHandle file);

#ifdef __cplusplus
}
#endif
