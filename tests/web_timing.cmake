# The browser's cases read the report of a run that times the browser's frames: they join it in the timing stage.
set_tests_properties(${web_page_test_TESTS} PROPERTIES LABELS "web;timing")
