#pragma once
// The narration list: sound files played one after another on the audio
// player, each started by the end of the one before. The list is process-wide
// (every game scene shares it), so a list started by one scene keeps its
// place while the next file is waited for.

#include <string>

/// Slots of the narration list.
constexpr int kNarrationSlots = 10;

/// The files of the list being played, in order.
extern std::string narrPath[kNarrationSlots];
/// Number of files in the list.
extern int narrCnt;
/// Index of the file playing.
extern int narrIdx;

/// Copies count files into narrPath (cut to the slots, with a log line) and returns the count kept. A
/// new list written there ends what is left of the one playing (see playNarrationList).
int setNarrationList(const std::string list[], int count);

/// Starts the list of count files from its first one; each file's end starts the next. A newer list ends
/// what is left of an older one: the older one's file playing stops and its remaining files are dropped.
/// A file due while the sound switch is off is not played, and the list ends there.
void playNarrationList(const std::string list[], int count);
