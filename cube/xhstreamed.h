#pragma once
// Tagged-stream sections of the engine objects kept as plain values: saved
// dimension states and their members, open label nodes, saved summary
// settings, pivot states and their named list, and the dimension-map items.
//
// Every object has two overloads: WriteToStream writes its sections and
// ReadFromStream reads them back (passing over properties it does not know);
// StreamSize gives the exact number of bytes WriteToStream writes.
// Damaged input raises EStreamError (or EArrayError from a text list); a
// reader never trusts a stored length or count beyond the bytes left. After a
// refused read the target holds what was read so far (the named state list
// stays as it was).
#include "cube/xhdimstate.h"
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"
#include "cube/xhstream.h"
#include "cube/xhsummarysettings.h"

#include <QStringList>
#include <vector>

namespace ombrix::cube {

// Section blocks (opening tags; properties at +5, +10, ...; closing at +255).
enum TStreamBlock : std::uint16_t {
    sbArray = 256,
    sbAttributeList = 512,
    sbDimensionOrSummary = 768,
    sbDimension = 1024,
    sbPivotState = 1536,
    sbPivotStateNames = 1792,
    sbOpenDimNode = 2048,
    sbSaveMember = 2560,
    sbSaveMembers = 2816,
    sbDimState = 3072,
    sbDimComponent = 3584,
    sbFactTable = 3840,
    sbSumInfo = 4096,
    sbSubFunction = 4352
};

// Deepest nesting of open label nodes a reader accepts.
constexpr int MaxStreamedNesting = 1024;

// A saved member record (section 2560).
void WriteToStream(TMemoryStream &s, const TSaveMember &m);
void ReadFromStream(TMemoryStream &s, TSaveMember &m);

// A saved dimension state (section 3072; its members as an object list
// followed by section 2816 with the text-key flag).
void WriteToStream(TMemoryStream &s, const TStreamedDimState &d);
void ReadFromStream(TMemoryStream &s, TStreamedDimState &d);

// The saved dimension states of a pivot state (an object list).
void WriteToStream(TMemoryStream &s, const std::vector<TStreamedDimState> &list);
void ReadFromStream(TMemoryStream &s, std::vector<TStreamedDimState> &list);

// An open label node with its open children (section 2048) and a list of them.
void WriteToStream(TMemoryStream &s, const TOpenDimNode &n);
void ReadFromStream(TMemoryStream &s, TOpenDimNode &n);
void WriteToStream(TMemoryStream &s, const std::vector<TOpenDimNode> &list);
void ReadFromStream(TMemoryStream &s, std::vector<TOpenDimNode> &list);

// One sub-function setting (section 4352) and the nine of one function (an object list).
void WriteToStream(TMemoryStream &s, const TSubFunctionInfo &f);
void ReadFromStream(TMemoryStream &s, TSubFunctionInfo &f);
void WriteToStream(TMemoryStream &s, const TFunctionInfo &f);
void ReadFromStream(TMemoryStream &s, TFunctionInfo &f);

// A saved summary settings item (its sixteen function lists, then section 4096)
// and the list of them.
void WriteToStream(TMemoryStream &s, const TStreamedSumInfo &i);
void ReadFromStream(TMemoryStream &s, TStreamedSumInfo &i);
void WriteToStream(TMemoryStream &s, const std::vector<TStreamedSumInfo> &list);
void ReadFromStream(TMemoryStream &s, std::vector<TStreamedSumInfo> &list);

// A pivot state (section 1536).
void WriteToStream(TMemoryStream &s, const TPivotState &p);
void ReadFromStream(TMemoryStream &s, TPivotState &p);

// The named states (an object list, then section 1792 with the names). The
// list is replaced only when the whole input reads.
void WriteToStream(TMemoryStream &s, const TPivotStates &states);
void ReadFromStream(TMemoryStream &s, TPivotStates &states);

// A dimension or summary of the cube (section 768).
void WriteToStream(TMemoryStream &s, const TDimensionOrSummary &d);
void ReadFromStream(TMemoryStream &s, TDimensionOrSummary &d);

// One composed field of a composite dimension (section 3584).
void WriteToStream(TMemoryStream &s, const TDimCollectionItem &c);
void ReadFromStream(TMemoryStream &s, TDimCollectionItem &c);

// A fact table: its records as a record array (member positions as 32-bit
// integers, then summary values as doubles), then section 3840 with the
// dimension and summary counts. Writing a table of more records than a record
// array holds raises EStreamError. (Its reader, a friend of the table, is
// declared with it in cube/xhpivotcube.h.)
void WriteToStream(TMemoryStream &s, const TFactTable &t);

// A dimension: its dimension-or-summary section, then section 1024 with its
// attribute list (section 512), keys, parents, sequence, used members, composed
// field lookups and settings. The member lists must agree with the member count
// (the sequence list); a reader refuses lists that do not. The attribute value
// lists are expected all empty or all filled (an empty text list writes nothing).
// Both overloads are friends of the dimension, declared in cube/xhpivotcube.h.

// The exact number of bytes WriteToStream writes for the object.
template <class T>
int StreamSize(const T &object)
{
    TMemoryStream s;
    WriteToStream(s, object);
    return int(s.Size());
}

// Whole-object helpers for callers that keep the bytes.
template <class T>
QByteArray StreamBytes(const T &object)
{
    TMemoryStream s;
    WriteToStream(s, object);
    return s.data();
}

} // namespace ombrix::cube
