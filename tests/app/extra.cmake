# The tests read the command files the program ships.
add_dependencies(test_app tarvolin_command_files)
