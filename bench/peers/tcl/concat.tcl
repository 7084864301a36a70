# A counting loop joining a text and the loop number.
proc run {n} {
    set s ""
    for {set i 1} {$i <= $n} {incr i} {set s item$i}
    return [string length $s]
}
puts [run [lindex $argv 0]]
