# Lays out the sample installation set in OUT: one folder per role (named as the
# Simplified-Chinese interface names them), each with experts, libraries,
# indicators and templates, and the stamp file beside the program.
# Usage: cmake -DOUT=<folder> -DVERSION=<a.b.c.d> -DDLL4=<dravo4.dll> -DDLL5=<dravo5.dll> -P MakeSet.cmake

function(placeholder path kilobytes what)
  string(REPEAT "Placeholder ${what} of the sample installation set; not a MetaTrader program.\n" 12 block)
  math(EXPR count "${kilobytes} * 1024 / 1000 + 1")
  string(REPEAT "${block}" ${count} text)
  string(SUBSTRING "${text}" 0 ${kilobytes}000 text)
  file(WRITE "${path}" "${text}")
endfunction()

file(WRITE "${OUT}/dravo.sin" "[copier]\r\nset=sample\r\nversion=${VERSION}\r\n")
foreach(role provider receiver)
  if(role STREQUAL "provider")
    set(folder "${OUT}/喊单系统")
    set(ea "TavrelSignalProvider")
    set(size4 60)
    set(size5 80)
  else()
    set(folder "${OUT}/跟单系统")
    set(ea "TavrelSignalReceiver")
    set(size4 70)
    set(size5 90)
  endif()
  file(MAKE_DIRECTORY "${folder}/experts" "${folder}/libraries" "${folder}/indicators" "${folder}/templates")
  placeholder("${folder}/experts/${ea}.ex4" ${size4} "MT4 EA ${ea}")
  placeholder("${folder}/experts/${ea}.ex5" ${size5} "MT5 EA ${ea}")
  placeholder("${folder}/indicators/TavrelSignalMonitor.ex4" 20 "MT4 indicator")
  placeholder("${folder}/indicators/TavrelSignalMonitor.ex5" 24 "MT5 indicator")
  file(WRITE "${folder}/templates/TavrelCopier.tpl" "<chart>\r\nsymbol=EURUSD\r\nperiod=10080\r\n</chart>\r\n")
  file(COPY "${DLL4}" "${DLL5}" DESTINATION "${folder}/libraries")
endforeach()
