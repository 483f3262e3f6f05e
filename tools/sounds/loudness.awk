# Loudness of a short sound as the ear judges it: the RMS, in dB, of its loudest 50 ms (the
# whole sound if it is shorter). Reads `sox FILE -t dat -` of a mono file. sox's own "RMS Pk"
# misses the start of a sound, which is where most effects are loudest.
BEGIN { w = 2205 }
!/^;/ {
  sq[n] = $2 * $2
  sum += sq[n]
  if (n >= w) sum -= sq[n - w]
  n++
  if (sum > best) best = sum
}
END { printf "%.2f\n", 10 * log((best + 1e-20) / (n < w ? n : w)) / log(10) }
