# Sourced by the full-size benchmarks. fullsize_inputs DIR: writes into DIR
# two 4000x3000 JPEG photos with detail in them, first.jpg and second.jpg
# (the sample faces enlarged, with grain; made by ffmpeg: Debian's
# ImageMagick policy leaves it too little memory for this), and BENCH.MTX,
# a 16 by 16 matrix pair whose inner points are pushed a little, differently
# over each picture, so that every line is really warped (frames 1 to 98).
fullsize_inputs() {
    local dir=$1 p upper
    for p in first second; do
        upper=$(echo "$p" | tr a-z A-Z)
        ffmpeg -v error -y -i "$here/samples/$upper.TGA" -vf "scale=4000:3000,noise=alls=12:allf=t" -q:v 3 "$dir/$p.jpg"
    done
    awk 'BEGIN {
        printf "1 98 98 16 16"
        for (m = 1; m <= 2; m++)
            for (j = 1; j <= 32; j++)
                for (i = 1; i <= 32; i++) {
                    x = 0; y = 0
                    if (i <= 16 && j <= 16) {
                        x = int((i - 1) * 319 / 15); y = int((j - 1) * 199 / 15)
                        if (i > 1 && i < 16) x += (i * 7 + j * 3 * m) % 5 - 2
                        if (j > 1 && j < 16) y += (i * 3 * m + j * 5) % 5 - 2
                        x += 320 * (m - 1)
                    }
                    printf " %d %d", x, y
                }
    }' > "$dir/BENCH.MTX"
}
