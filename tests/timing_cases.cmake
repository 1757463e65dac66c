# The cases of the parallel suites that measure a run's pace, not only its order, put in the timing stage.
set(timing_cases
  TerminalRun.WrapsEachFrameInSynchronizedUpdateWhereTheTerminalHasIt
  TerminalGone.EndsTheRunWithoutDrawingAgain)
foreach(name ${timing_cases})
  set_tests_properties(${name} PROPERTIES LABELS "e2e;timing")
endforeach()
