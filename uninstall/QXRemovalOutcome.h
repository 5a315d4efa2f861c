#pragma once

// What one removal of the product folder came to, as the exit code tells a deployment tool.
enum class QXRemovalOutcome {
    NotRun,         // no removal ran to its end (it could not start)
    Refused,        // the folder was refused: nothing was run, ended or deleted
    Removed,        // the product folder and everything in it are gone
    RestartPending, // everything that stays is scheduled for deletion at the next restart
    Incomplete,     // something stays that nothing will remove
};
