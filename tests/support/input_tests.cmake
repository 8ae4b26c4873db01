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
  SpinFields.TypedTextIsStoredOrRefusedNamingTheFieldAndTheDialogStaysOpenOnIt
  CorrectTDCDialog.OkReadsTheTypedCorrectionInTheUsersLocaleOrRefusesIt
  TypedNumbers.APairRefusedGoesBackToTheFieldItNames
  CANVisionPagesTest.TypedNumbersAreStoredExactlyOrRefusedNamingTheFieldAndTheText
  LSChannelPageTest.TypedSlopeAndOffsetAreStoredExactlyOrRefusedNamingTheFieldAndTheText
  # A grid editor holding a refused number checks it again when the focus leaves it for another
  # test's window, inside the test's own timed loops.
  AdvancedConfigDialog.EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen
  ConfigureAnalysisDialog.EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen
  ConfigureCANDialog.EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen
  EditEngineDialog.EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen
  EditChannelDialog.EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen
  FormatPlotDialog.EveryNumberRowOfEveryPageRefusesAValueOutsideItsLimitsNamingItAndStaysOpen
  SimulatorDialog.EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen
  ConfigureLSLogDialog.EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen
  PROPERTIES RUN_SERIAL TRUE)

# Tests that check where the window manager placed a window: another test's window mapped on the
# same display at the same moment moves where it goes.
set_tests_properties(DerivedChannels.TheFormulaDialogOnACrankAngleRow PROPERTIES RUN_SERIAL TRUE)
