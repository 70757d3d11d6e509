# The icons are the program's own picture: a headless run at a fixed clock,
# cut to a square where four crawlers cross, at 1:1 for 128 pixels so the
# circles stay sharp. The package's icons and the page's come from here.

# PROGRAM's picture of that run, as a PNG at OUTPUT.
function(crawlers_icon_screen program output)
  add_custom_command(
    OUTPUT ${output}
    # Input from a pipe would be keys; /dev/null is the quiet console.
    COMMAND ${program} --display=headless --clock=12:00:00 --keys=120:STOP --screenshot=${output} 16 < /dev/null
    DEPENDS ${program}
    COMMENT "Drawing the icon's picture"
    VERBATIM)
endfunction()

# The icon of SIZE x SIZE pixels from that picture, with ImageMagick (CONVERT).
function(crawlers_icon convert screen size output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${convert} ${screen} -crop 128x128+150+90 +repage -filter box -resize ${size}x${size}
            -strip -define png:exclude-chunks=date,time ${output}
    DEPENDS ${screen}
    VERBATIM)
endfunction()
