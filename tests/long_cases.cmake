# The longest cases of the parallel stage, which run ten seconds or so on two cores, some longer
# under the sanitizers: marked costly, so that where CTest has no times yet (a fresh clone) they
# start first and do not end the stage alone.
set(long_cases
  Runs/DisturbedRun.EndsWithTheWholeTerminalBlank/SlowLinkAt120x40
  OverlappingRuns.TheLockHoldsForAUserWhoMayOnlyWriteToTheTerminal
  OverlappingRuns.EachGivesTheUsersSettingsBack
  OverlappingRuns.AStoppedRunKeepsNoOtherWaiting
  RendererTest.AHugeWindowKeepsStateForThePageAndDrawsEveryMirror)
foreach(name ${long_cases})
  set_tests_properties(${name} PROPERTIES COST 10)
endforeach()
