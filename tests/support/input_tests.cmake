# Tests in the shared GUI programs that drive the X server's real keyboard or pointer, or need
# the keyboard focus (tests/support/user_input.h): a window another test maps on the same display would take their input,
# so each runs alone on its display (ctest reads this file after the tests are listed).
set_tests_properties(
  EnumChoice.AUsersPickSendsTheItemPickedAndReadsItsValue
  FileList.SimulatedUserInput
  ProgressOnScreen.KeysHeldOnTheKeyboardSkipThenAbort
  BatchProcessDialog.ResampleTimebaseSwitchesToTheIFileOnce
  ClockTriggerPagesTest.TheTDCOffsetTakesTenCharactersAtMost
  EditDAQChannelDialog.RenameTakesIdentifierCharactersAndChecksTheNameAsStored
  FormatTreeDialog.CtrlAInAPageReachesThePage
  FormatTreeDialog.TheColumnsMoveWithTheirTicksAndTheLastTickStays
  MenuCommands.KeysActOnTheFocusedList
  MenuCommands.RealDoubleClickAndRightClicks
  SelectedListDialog.KeysOfTheSelectedList
  AvailableListDialog.ControlAAndControlUActOnTheFocusedList
  BatchTemplateManagerTest.CtrlAReachesAFocusedButtonAndSelectsEveryRowInTheList
  ConfigureLSLogDialog.MovesDeletesAndKeysActOnTheSelectedRows
  PROPERTIES RUN_SERIAL TRUE)
