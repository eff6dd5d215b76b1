// The MBROLA synthesizer, run as one long-lived child process: `mbrola -e <database> - -.wav`,
// phoneme lines in through a pipe, a WAVE stream (16-bit mono samples) out through another, its
// warnings through a third, which is always drained so that the child never stalls on it.
//
// Everything here runs on the program's thread. Reads never wait; the waits (for the child to
// answer at start, for room in its input, for its next audio) go through WaitBounded: each has
// a deadline and ends at once on a key. A child that gives nothing for a second while it owes
// audio, or sends far more audio than the durations written can make, is killed; it then counts
// as dead, as one that ended does, and the caller starts another.
//
// The end of each utterance is known from the stream itself: a flush is followed by a one-line
// utterance of a phoneme no database has, which the child reports on its error output only
// after it has written every sample of the flush before it.
//
// The child is killed when the program ends, however that happens (the kernel sends it SIGKILL
// when the thread that started it goes). The database is a program path (Windows-1252; "/..."
// is a Linux path). SIGPIPE is ignored by the whole program once a child has been started: a
// child that dies makes writes fail instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// Starts the child for the database and waits until it has answered (its WAVE header, which
// gives the sample rate, and its first end mark), for at most two seconds. A child already
// running is killed first. False when the program cannot be run, the database cannot be used
// (the child exits at once) or the child does not answer in time. A key ends the wait early;
// the child then goes on starting and its answer is taken by the reads.
bool MbrolaStart(const std::string& database);
bool MbrolaRunning();
// The sample rate of the running child's voice (0 when none runs or its header has not come).
uint32_t MbrolaSampleRate();
// Writes one phoneme line (a line end is added). False when no child runs, it has died, or a
// key or the deadline ended a wait for room in its input.
bool MbrolaWrite(const std::string& line);
// Ends the utterance: the child synthesizes everything written so far and sends all its audio,
// and MbrolaRead reports kMbrolaEnd once the last sample has been handed out.
bool MbrolaFlush();
// Results of MbrolaRead besides a number of samples.
constexpr int kMbrolaDead = -1;  // the child has died (or was killed as hung)
constexpr int kMbrolaEnd = -2;   // every sample of the flushed utterance has been handed out
// Takes up to maxSamples samples of audio without waiting. Result: the number of samples
// stored, 0 when none is ready yet, kMbrolaEnd or kMbrolaDead.
int MbrolaRead(int16_t* samples, int maxSamples);
// How a wait for the child ended.
enum class MbrolaWaitEnd { Ready, Key, Stopped, Hung };
// Waits until MbrolaRead has something to give (audio, the end, the child's death). Ends at
// once on a key or a request to end the program; when the child gives nothing for a second it
// is killed (Hung: MbrolaRead reports kMbrolaDead).
MbrolaWaitEnd MbrolaWait();
// True between the first line written after an end and the end of the next flush.
bool MbrolaBusy();
// Drops whatever the child is doing: a busy child is killed and another started for the same
// database (without waiting for its answer). False when no child could be started.
bool MbrolaReset();
// Closes the child's input and gives it a moment to end (it is killed after about a second, or
// at once on a key).
void MbrolaClose();
// Kills the child at once.
void MbrolaKill();
// The module's start state: no child (one running is killed), counters cleared.
void InitMbrolaProcess();
// The child's process number (0 when none runs); tests use it to make the child die.
int MbrolaProcessId();

// Counts kept across restarts until cleared (assign {}): phoneme lines written (comments and
// empty lines not counted; the diphones asked for are about as many), the child's warnings
// about diphones its database lacks (the end marks not counted), and children killed because
// they stopped answering or sent endless audio.
struct MbrolaCounters {
  uint64_t linesWritten = 0;
  uint64_t unknownDiphones = 0;
  uint64_t hung = 0;
};
MbrolaCounters& MbrolaCountersState();

}  // namespace plat
