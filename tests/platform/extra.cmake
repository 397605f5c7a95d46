# The real-window test asks the X server to close the window as a window manager would.
find_package(X11 REQUIRED)
target_link_libraries(test_platform PRIVATE X11::X11)
# Typing in the real window (a dead accent and a letter, Cyrillic letters) as a
# desktop user: the first run parses the keyboard's compose table and writes
# its cache in the user folder, the second maps it from there and leaves it as
# it was (a cache found stale is parsed and written anew).
add_test(NAME test_platform.TypingWithTheComposeTableFromItsCache
  COMMAND sh -c "d=${CMAKE_CURRENT_BINARY_DIR}/platform-composecache; rm -rf \"$d\"; mkdir -p \"$d/scratch/home\" \"$d/scratch/config\"; export TARVOLIN_TEST_SCRATCH=\"$d/scratch\" TARVOLIN_HOME=\"$d/scratch/home\" TARVOLIN_CONFIG_DIR=\"$d/scratch/config\" HOME=\"$d\"; for n in 1 2; do env -u XCOMPOSECACHE sh \"$2\" \"$d\" \"$1\" --gtest_brief=1 \"--gtest_filter=$3\" || exit 1; eval c$n=\\\"$(stat -c '%n %i %Y' \"$d\"/scratch/home/compose-cache/* 2>&1)\\\"; done; echo \"cache: $c1\"; [ \"$c1\" = \"$c2\" ] && echo 'the second run left it as it was'"
  typing $<TARGET_FILE:test_platform> ${CMAKE_CURRENT_SOURCE_DIR}/as_desktop_user.sh
  "RealWindow.ADeadAccentAndALetterReachAnEditAsTheAccentedLetter:RealWindow.CharactersTypedReachAnEditWholeAndBackTakesOne")
set_tests_properties(test_platform.TypingWithTheComposeTableFromItsCache PROPERTIES PASS_REGULAR_EXPRESSION
  "cache: [^\n]*/compose-cache/[^ \n]+ [0-9]+ [0-9]+\nthe second run left it as it was\n")
