// The supervisor: runs each life in a child process of this program, tells
// a pass from a failure, a crash and a hang by the verdict the child leaves,
// and cuts a failing life down to the shortest step list that still fails
// the same way, by replaying candidates in further children.
#ifndef RIVO_STORM_PROCESSES_H
#define RIVO_STORM_PROCESSES_H

namespace storm {

// Lives until --steps running steps or --seconds; the process's exit status.
int Supervise();

}  // namespace storm

#endif
