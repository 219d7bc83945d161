# Build-time part of the page's shell (cmake -P): page/shell.html with the
# project's icon inline as its favicon, a data: URL (the page works offline
# and from disk, and asks no server for an icon), and the one description
# that its meta tags, its link preview and its line about itself share.
# Set before it runs: SHELL_IN, ICON, DESCRIPTION, SHELL_OUT.
file(READ "${ICON}" icon)
# An SVG percent-encoded, % first; what stays is plain URL text, which
# needs no escaping inside the attribute's double quotes.
foreach(pair "%;%25" "\";%22" "#;%23" "<;%3C" ">;%3E" "&;%26" " ;%20" "\n;%0A" "\r;%0D" "\t;%09")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(REPLACE "${from}" "${to}" icon "${icon}")
endforeach()
if(icon MATCHES "[^-A-Za-z0-9_.!~*'()%/:=?@,+$;]")
  message(FATAL_ERROR "${ICON}: a character the icon's data: URL does not encode")
endif()
if(DESCRIPTION MATCHES "[<>&\"]")
  message(FATAL_ERROR "the page's description needs HTML escapes: ${DESCRIPTION}")
endif()
file(READ "${SHELL_IN}" shell)
string(REPLACE "@AFFINE_ICON_URL@" "data:image/svg+xml,${icon}" shell "${shell}")
string(REPLACE "@AFFINE_DESCRIPTION@" "${DESCRIPTION}" shell "${shell}")
file(WRITE "${SHELL_OUT}" "${shell}")
