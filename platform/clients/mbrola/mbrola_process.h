// The MBROLA synthesizer, run as one long-lived child process: `mbrola -e <database> - -.wav`,
// phoneme lines in through a pipe, a WAVE stream (16-bit mono samples) out through another, its
// warnings through a third, which is always drained so that the child never stalls on it.
//
// Everything here runs on the program's thread and never blocks for long: the child's output is
// read without waiting, except where a call says it waits (at most the stated time). Audio the
// child sends while a line is being written is kept and handed out by the next reads, so that
// writing and reading never wait on each other.
//
// The database is a program path (Windows-1252; "/..." is a Linux path). SIGPIPE is ignored by
// the whole program once a child has been started: a child that dies makes writes fail instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// Starts the child for the database and reads the header of its WAVE stream, which gives the
// sample rate (waits at most about two seconds). A child already running is killed first. False
// when the program cannot be run or the database cannot be used (the child exits at once).
bool MbrolaStart(const std::string& database);
bool MbrolaRunning();
// The sample rate of the running child's voice (0 when none runs).
uint32_t MbrolaSampleRate();
// Writes one phoneme line (a line end is added). False when no child runs or it has died.
bool MbrolaWrite(const std::string& line);
// Writes "#": the child synthesizes everything written so far and sends all its audio.
bool MbrolaFlush();
// Takes up to maxSamples samples of audio. Waits up to waitMs for the first byte when none is
// ready. Result: the number of samples stored, 0 when none is ready, -1 when the child has
// died.
int MbrolaRead(int16_t* samples, int maxSamples, int waitMs = 0);
// True when the child has nothing left to do: nothing waits in its input, no audio is ready and
// it sleeps waiting for input.
bool MbrolaIdle();
// Drops whatever the child is synthesizing (it is signalled, then handed a flush) and reads
// away its output until it is idle (waits at most about a second). False when it has died.
bool MbrolaReset();
// Closes the child's input and waits for it to end (it is killed after about a second).
void MbrolaClose();
// Kills the child at once.
void MbrolaKill();
// The module's start state: no child (one running is killed), counters cleared.
void InitMbrolaProcess();
// The child's process number (0 when none runs); tests use it to make the child die.
int MbrolaProcessId();

// Counts kept across restarts until cleared (assign {}): phoneme lines written (comments and empty lines not counted; the diphones asked
// for are about as many) and the child's warnings about diphones its database lacks.
struct MbrolaCounts {
  uint64_t linesWritten = 0;
  uint64_t unknownDiphones = 0;
};
MbrolaCounts& MbrolaCounters();

}  // namespace plat
