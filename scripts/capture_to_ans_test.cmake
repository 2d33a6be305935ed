# capture_to_ans on small captures (cmake -DTOOL=... -DWORK=... -P this):
# the PC colours that come as ANSI colours, 256-colour indices or direct
# colour all come back as the same attributes, and screens that cannot be
# shown faithfully are refused.
string(ASCII 27 E)
string(REPEAT " " 80 blank_row)
set(rows_2_to_25 "")
foreach(row RANGE 2 25)
  string(APPEND rows_2_to_25 "${blank_row}\n")
endforeach()

# Runs the tool on a capture whose first row is given; sets rc, err and hex
# (the output as hexadecimal digits).
function(convert name first_row)
  file(WRITE ${WORK}/${name}.capture "${first_row}\n${rows_2_to_25}")
  execute_process(COMMAND ${TOOL} INPUT_FILE ${WORK}/${name}.capture OUTPUT_FILE ${WORK}/${name}.ans
                  ERROR_VARIABLE error RESULT_VARIABLE result)
  file(READ ${WORK}/${name}.ans output HEX)
  set(rc "${result}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
  set(hex "${output}" PARENT_SCOPE)
endfunction()

function(hex_of text out)
  string(HEX "${text}" h)
  set(${out} "${h}" PARENT_SCOPE)
endfunction()

# Bright white on blue as tmux gives the 16 colours; light blue on blue as
# 256-colour indices; yellow on blue as direct colour; bold red (light red);
# reverse video of the default colours, blinking; a block in the default
# colours.
string(REPEAT " " 74 rest)
convert(colours "${E}[97m${E}[44mA${E}[38;5;12;48;5;4mB${E}[38;2;255;255;85;48;2;0;0;170mC${E}[0;1;31;40mD${E}[0;5;7mE${E}[0m█${rest}")
hex_of("${E}[0;1;37;44mA${E}[0;1;34;44mB${E}[0;1;33;44mC${E}[0;1;31;40mD${E}[0;5;30;47mE${E}[0;37;40m" head)
string(REPEAT " " 1994 blanks)  # the rest of row 1 and rows 2 to 25
hex_of("${blanks}" blanks_hex)
hex_of("${E}[0m" tail)
set(expected "${head}db${blanks_hex}${tail}")
if(NOT rc EQUAL 0 OR NOT hex STREQUAL expected)
  message(FATAL_ERROR "colours: status ${rc} ${err}\n got      ${hex}\n expected ${expected}")
endif()

# Screens the tool must refuse, each with the reason it gives.
string(REPEAT " " 79 rest)
set(refused_names snowman narrow_row tab_glyph)
set(refused_rows "☃${rest}" "${rest}" "○${rest}")
set(refused_reasons "U+2603 is not in code page 437" "row 1 is 79 cells wide" "byte 9 has no place")
foreach(i RANGE 2)
  list(GET refused_names ${i} name)
  list(GET refused_rows ${i} row)
  list(GET refused_reasons ${i} reason)
  convert(${name} "${row}")
  string(FIND "${err}" "${reason}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${name}: status ${rc}, message '${err}', expected '${reason}'")
  endif()
endforeach()
