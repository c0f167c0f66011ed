module TARVIK
  # Rectangle, point and line calculations. A rect is anything that answers
  # x, y, w and h; a point answers x and y; a line x, y, x2 and y2. Numbers
  # keep their kind (Integer or Float) unless a conversion is named, and
  # angles are in degrees.
  #
  # Every function is a singleton method; the ones that read naturally as a
  # question to a rect or point also exist as instance methods passing the
  # receiver first, for the classes that include this module (Hash, entities,
  # mouse points, AttrRect). The native collision search is defined on this
  # module too, at start-up.
  module Geometry
    INTERSECT_RECT_FAILED = "* ERROR:\n:intersect_rect? failed for\n- rect_one: %s\n- rect_two: %s\n%s\n\n%s\n"
    RECT_ONE_CONTRACT = "rect_one needs to implement the following methods: %s\n\n" \
                        "You may want to try include the ~AttrRect~ module which will give you these methods.\n"
    RECT_TWO_CONTRACT = "* FAILURE REASON:\nrect_two needs to implement the following methods: %s\n" \
                        "NOTE: You may want to try include the ~TARVIK::Geometry~ module which will give you these methods.\n"
    INSIDE_RECT_FAILED = ":inside_rect? failed for inner_rect: %s outer_rect: %s.\n%s"
    POINT_INSIDE_CIRCLE_FAILED = ":point_inside_circle? failed for point: %s circle_center_point: %s radius: %s.\n%s"
    DISTANCE_FAILED = ":distance failed for point_one: %s point_two %s.\n%s"
    ANGLE_FROM_FAILED = ":angle_from failed for start_point: %s end_point: %s.\n%s"
    ANGLE_TO_FAILED = ":angle_to failed for start_point: %s end_point: %s.\n%s"
    SCALE_RECT_EXTENDED_FAILED = ":scale_rect_extended failed for rect: %s percentage_x: %s percentage_y: %s " \
                                 "anchors_x: %s anchor_y: %s.\n%s"
    SCALE_RECT_FAILED = ":scale_rect failed for rect: %s percentage: %s anchors [%s (x), %s (y)].\n%s"
    TO_SQUARE_FAILED = ":to_square failed for size: %s x: %s y: %s anchor_x: %s anchor_y: %s.\n%s"
    CENTER_INSIDE_RECT_FAILED = "* ERROR:\n%s for self %s and other_rect %s.\n%s.\n"
    LINE_Y_INTERCEPT_FAILED = "* ERROR: ~Geometry::line_y_intercept~\nThe following exception was thrown for line: %s\n%s\n\n" \
                              "Consider passing in ~replace_infinity: VALUE~ to handle for vertical lines.\n"
    LINE_INTERSECT_FAILED = "* ERROR: ~Geometry::line_intersect~\nThe following exception was thrown for line_one: %s, " \
                            "line_two: %s\n%s\n\nConsider passing in ~replace_infinity: VALUE~ to handle for vertical lines.\n"
    LINE_SLOPE_ZERO_LENGTH = "* ERROR: ~Geometry::line_slope~\n  I was given a line with zero length and can't compute its slope:\n  %s\n"
    LINE_RECT_NEGATIVE_MIN = "* ERROR: ~Geometry::line_rect~\n  ~min_w~ and ~min_h~ must be greater than min\n" \
                             "  line:  %s\n  min_w: %s\n  min_h: %s\n"
    SHIFT_LINE_UNSUPPORTED = "shift_line for %s is not supported."
    INTERSECTS_RECT_DEPRECATED = "intersects_rect? (with an \"s\") has been deprecated.\n" \
                                 "Use intersect_rect? instead (remove the \"s\").\n\n* NOTE:\n" \
                                 "Ruby's naming convention is to *never* include the \"s\" for\n" \
                                 "interrogative method names (methods that end with a ?). It\n" \
                                 "doesn't sound grammatically correct, but that has been the\n" \
                                 "rule for a long time (and why intersects_rect? has been deprecated).\n\n"
    ANGLE_GIVEN_POINT_DEPRECATED = ":angle_given_point has been deprecated use :angle_from instead."

    # The failure keeps its class, so callers rescuing a kind of error still
    # catch it, and gains a message naming the call. A class that cannot be
    # built from a message alone is reported as a RuntimeError.
    def self.__reraise__(e, message)
      replacement = begin
        e.class.new(message)
      rescue StandardError
        RuntimeError.new(message)
      end
      raise replacement
    end

    # ---- Rect tests ----------------------------------------------------

    # With the default tolerance the rects must overlap by more than 0.2 on
    # each axis: rects that only touch do not intersect.
    def self.intersect_rect?(rect_one, rect_two, tolerance = 0.1)
      one_x = rect_one.x
      one_y = rect_one.y
      two_x = rect_two.x
      two_y = rect_two.y
      return false if (one_x + rect_one.w) - tolerance < two_x + tolerance
      return false if one_x + tolerance > (two_x + rect_two.w) - tolerance
      return false if (one_y + rect_one.h) - tolerance < two_y + tolerance
      return false if one_y + tolerance > (two_y + rect_two.h) - tolerance

      true
    rescue StandardError => e
      __reraise__(e, format(INTERSECT_RECT_FAILED, rect_one, rect_two, __contract_help__(rect_one, rect_two), e))
    end

    # Which of x, y, w and h each rect lacks, for the report above. The
    # report must come out even when asking fails.
    def self.__contract_help__(rect_one, rect_two)
      help = ""
      missing = __missing_contract__(rect_one)
      help += format(RECT_ONE_CONTRACT, missing) if missing
      missing = __missing_contract__(rect_two)
      help += format(RECT_TWO_CONTRACT, missing) if missing
      help
    end

    def self.__missing_contract__(rect)
      report = rect.__help_contract_implementation__(contract_intersect_rect?)
      missing = report[:not_implemented_methods]
      missing && !missing.empty? ? missing : nil
    rescue StandardError
      nil
    end

    # nil when either rect is missing; equal rects are inside each other.
    def self.inside_rect?(inner_rect, outer_rect, tolerance = 0.0)
      return nil if !inner_rect || !outer_rect

      inner_rect.x + tolerance >= outer_rect.x - tolerance &&
        (inner_rect.x + inner_rect.w) - tolerance <= (outer_rect.x + outer_rect.w) + tolerance &&
        inner_rect.y + tolerance >= outer_rect.y - tolerance &&
        (inner_rect.y + inner_rect.h) - tolerance <= (outer_rect.y + outer_rect.h) + tolerance
    rescue StandardError => e
      __reraise__(e, format(INSIDE_RECT_FAILED, inner_rect, outer_rect, e))
    end

    def self.intersects_rect?(*_args)
      raise INTERSECTS_RECT_DEPRECATED
    end

    # Strict: a point on the circle is outside.
    def self.point_inside_circle?(point, circle_center_point, radius)
      dx = point.x - circle_center_point.x
      dy = point.y - circle_center_point.y
      dx * dx + dy * dy < radius * radius
    rescue StandardError => e
      __reraise__(e, format(POINT_INSIDE_CIRCLE_FAILED, point, circle_center_point, radius, e))
    end

    def self.contract_intersect_rect?
      [:x, :y, :w, :h]
    end

    # ---- Points and angles ---------------------------------------------

    def self.distance(point_one, point_two)
      Math.sqrt((point_two.x - point_one.x)**2 + (point_two.y - point_one.y)**2)
    rescue StandardError => e
      __reraise__(e, format(DISTANCE_FAILED, point_one, point_two, e))
    end

    # Degrees in (0, 360], pointing from end_point back to start_point.
    def self.angle_from(start_point, end_point)
      __angle_from__(start_point, end_point)
    rescue StandardError => e
      __reraise__(e, format(ANGLE_FROM_FAILED, start_point, end_point, e))
    end

    # Degrees in (0, 360] from start_point toward end_point: due right is 360.0, not 0.
    def self.angle_to(start_point, end_point)
      __angle_from__(end_point, start_point)
    rescue StandardError => e
      __reraise__(e, format(ANGLE_TO_FAILED, start_point, end_point, e))
    end

    def self.__angle_from__(start_point, end_point)
      (Math::PI + Math.atan2(end_point.y - start_point.y, end_point.x - start_point.x)).to_degrees
    end

    # A copy of point (through its merge) turned by angle degrees around
    # another point, or around the origin.
    def self.rotate_point(point, angle, around = nil)
      radians = angle.to_radians
      s = Math.sin(radians)
      c = Math.cos(radians)
      cx = around ? around.x : 0
      cy = around ? around.y : 0
      dx = point.x - cx
      dy = point.y - cy
      point.merge(x: (dx * c - dy * s) + cx, y: (dx * s + dy * c) + cy)
    end

    # A scalar curve through four control values.
    def self.cubic_bezier(t, a, b, c, d)
      s = 1 - t
      s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * d
    end

    # ---- Rect construction ---------------------------------------------

    # Arrays and Hashes give a new rect; any other object is changed in place.
    def self.scale_rect_extended(rect, percentage_x: nil, percentage_y: nil, anchor_x: nil, anchor_y: nil)
      percentage_x ||= 1.0
      percentage_y ||= 1.0
      anchor_x ||= 0.0
      anchor_y ||= 0.0
      x = rect.x
      y = rect.y
      w = rect.w
      h = rect.h
      new_w = w * percentage_x
      new_h = h * percentage_y
      new_x = x + (w - new_w) * anchor_x
      new_y = y + (h - new_h) * anchor_y
      if rect.is_a?(Array)
        [new_x, new_y, new_w, new_h] + (rect[4..-1] || [])
      elsif rect.is_a?(Hash)
        rect.merge(x: new_x, y: new_y, w: new_w, h: new_h)
      else
        rect.x = new_x
        rect.y = new_y
        rect.w = new_w
        rect.h = new_h
        rect
      end
    rescue StandardError => e
      __reraise__(e, format(SCALE_RECT_EXTENDED_FAILED, rect, percentage_x, percentage_y, anchor_x, anchor_y, e))
    end

    # One percentage for both axes; the y anchor defaults to the x anchor.
    def self.scale_rect(rect, percentage, *anchors)
      anchors = anchors.flatten
      anchor_x = anchors[0] || 0
      anchor_y = anchors[1] || anchor_x
      scale_rect_extended(rect, percentage_x: percentage, percentage_y: percentage, anchor_x: anchor_x, anchor_y: anchor_y)
    rescue StandardError => e
      __reraise__(e, format(SCALE_RECT_FAILED, rect, percentage, anchor_x, anchor_y, e))
    end

    def self.center_inside_rect(rect, other_rect)
      offset_x = (other_rect.w - rect.w).half
      offset_y = (other_rect.h - rect.h).half
      copy = rect.shift_rect(0, 0)
      copy.x = other_rect.x + offset_x
      copy.y = other_rect.y + offset_y
      copy
    rescue StandardError => e
      __reraise__(e, format(CENTER_INSIDE_RECT_FAILED, "center_inside_rect", self, other_rect, e))
    end

    def self.center_inside_rect_x(rect, other_rect)
      offset_x = (other_rect.w - rect.w).half
      copy = rect.shift_rect(0, 0)
      copy.x = other_rect.x + offset_x
      copy.y = other_rect.y
      copy
    rescue StandardError => e
      __reraise__(e, format(CENTER_INSIDE_RECT_FAILED, "center_inside_rect_x", self, other_rect, e))
    end

    def self.center_inside_rect_y(rect, other_rect)
      offset_y = (other_rect.h - rect.h).half
      copy = rect.shift_rect(0, 0)
      copy.x = other_rect.x
      copy.y = other_rect.y + offset_y
      copy
    rescue StandardError => e
      __reraise__(e, format(CENTER_INSIDE_RECT_FAILED, "center_inside_rect_y", self, other_rect, e))
    end

    def self.rect_center_point(rect)
      { x: rect.x + rect.w.half, y: rect.y + rect.h.half }
    end

    # The rect as a line Hash along its bottom edge: x2 one less than the
    # right edge, y2 the top edge itself. Built as a new Hash: the caller's
    # rect is neither marked nor changed.
    def self.rect_to_line(rect)
      line = (rect.is_a?(Hash) ? rect : rect.to_hash).merge(primitive_marker: :line)
      line.merge(x2: (line.x + line.w) - 1, y2: line.y + line.h)
    end

    # [x, y, size, size] placed by its anchor; the y anchor defaults to the x anchor.
    def self.to_square(size, x, y, anchor_x = 0.5, anchor_y = nil)
      anchor_y ||= anchor_x
      [x.shift_left(size * anchor_x), y.shift_down(size * anchor_y), size, size]
    rescue StandardError => e
      __reraise__(e, format(TO_SQUARE_FAILED, size, x, y, anchor_x, anchor_y, e))
    end

    # ---- Lines -----------------------------------------------------------

    # A moved copy of an Array line [x, y, x2, y2, ...] or a Hash line.
    def self.shift_line(line, x, y)
      if line.is_a?(Array)
        copy = line.dup
        copy[0] += x
        copy[1] += y
        copy[2] += x
        copy[3] += y
        copy
      elsif line.is_a?(Hash)
        copy = line.dup
        copy.x = copy.x + x
        copy.y = copy.y + y
        copy.x2 = copy.x2 + x
        copy.y2 = copy.y2 + y
        copy
      else
        raise format(SHIFT_LINE_UNSUPPORTED, line)
      end
    end

    # A horizontal line's slope is the Integer 0; a vertical one's is nil, or
    # replace_infinity (negated when the line points down).
    def self.line_slope(line, replace_infinity: nil)
      replace_infinity = line[:replace_infinity] if !replace_infinity && line.is_a?(Hash)
      x = line.x
      y = line.y
      x2 = line.x2
      y2 = line.y2
      raise format(LINE_SLOPE_ZERO_LENGTH, line) if y == y2 && x == x2
      return 0 if y == y2

      if x == x2
        return nil unless replace_infinity

        return y2 < y ? replace_infinity * -1 : replace_infinity
      end
      (y2 - y).fdiv(x2 - x).replace_infinity(replace_infinity)
    end

    def self.line_y_intercept(line, replace_infinity: nil)
      line.y - line_slope(line, replace_infinity: replace_infinity) * line.x
    rescue StandardError => e
      raise format(LINE_Y_INTERCEPT_FAILED, line, e)
    end

    def self.angle_between_lines(line_one, line_two, replace_infinity: nil)
      m1 = line_slope(line_one, replace_infinity: replace_infinity)
      m2 = line_slope(line_two, replace_infinity: replace_infinity)
      Math.atan((m1 - m2) / (1 + m2 * m1)).to_degrees
    end

    # The line's direction with its longer component scaled to 1.0.
    def self.line_rise_run(line)
      rise = (line.y2 - line.y).to_f
      run = (line.x2 - line.x).to_f
      rise_size = rise.abs
      run_size = run.abs
      if rise_size > run_size && rise != 0
        rise /= rise_size
        run /= rise_size
      elsif run_size > rise_size && run != 0
        rise /= run_size
        run /= run_size
      else
        rise /= rise_size if rise != 0
        run /= run_size if run != 0
      end
      { x: run, y: rise }
    end

    # Which side of the line the point lies on, seen along the line drawn
    # left to right: :on, :left or :right (nil when that cannot be told).
    def self.ray_test(point, line)
      slope = (line.y2 - line.y).fdiv(line.x2 - line.x)
      x = line.x
      y = line.y
      x2 = line.x2
      y2 = line.y2
      if x2 < x
        x, x2 = x2, x
        y, y2 = y2, y
      end
      r = (x2 - x) * (point.y - y) - (point.x - x) * (y2 - y)
      if r == 0
        :on
      elsif r < 0
        slope >= 0 ? :right : :left
      elsif r > 0
        slope >= 0 ? :left : :right
      end
    end

    # The line's bounding rect, at least min_w wide and min_h high (grown
    # about the line's middle).
    def self.line_rect(line, min_w: 0, min_h: 0)
      raise format(LINE_RECT_NEGATIVE_MIN, line, min_w, min_h) if min_w < 0 || min_h < 0

      x = line.x
      x2 = line.x2
      y = line.y
      y2 = line.y2
      x, x2 = x2, x if x2 < x
      y, y2 = y2, y if y2 < y
      w = x2 - x
      h = y2 - y
      if w < min_w
        w = min_w
        x -= min_w / 2
      end
      if h < min_h
        h = min_h
        y -= min_h / 2
      end
      { x: x, y: y, w: w, h: h }
    end

    # Where the two infinite lines through the segments meet (the point may
    # lie beyond either segment); nil for parallel lines. replace_infinity is
    # accepted for symmetry with the slope functions and only named in the
    # error text.
    def self.line_intersect(line_one, line_two, replace_infinity: nil)
      x1 = line_one.x
      y1 = line_one.y
      x2 = line_one.x2
      y2 = line_one.y2
      x3 = line_two.x
      y3 = line_two.y
      x4 = line_two.x2
      y4 = line_two.y2
      d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4)
      return nil if d == 0

      t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d
      { x: x1 + t * (x2 - x1), y: y1 + t * (y2 - y1) }
    rescue StandardError => e
      raise format(LINE_INTERSECT_FAILED, line_one, line_two, e)
    end

    # ---- Instance methods: the receiver is the first operand -------------

    def inside_rect?(outer_rect, tolerance = 0.0)
      Geometry.inside_rect?(self, outer_rect, tolerance)
    end

    def intersect_rect?(other_rect, tolerance = 0.1)
      Geometry.intersect_rect?(self, other_rect, tolerance)
    end

    def intersects_rect?(*args)
      Geometry.intersects_rect?(*args)
    end

    def scale_rect_extended(percentage_x: nil, percentage_y: nil, anchor_x: nil, anchor_y: nil)
      Geometry.scale_rect_extended(self, percentage_x: percentage_x, percentage_y: percentage_y,
                                         anchor_x: anchor_x, anchor_y: anchor_y)
    end

    def scale_rect(percentage, *anchors)
      Geometry.scale_rect(self, percentage, *anchors)
    end

    def angle_to(other_point)
      Geometry.angle_to(self, other_point)
    end

    def angle_from(other_point)
      Geometry.angle_from(self, other_point)
    end

    def point_inside_circle?(circle_center_point, radius)
      Geometry.point_inside_circle?(self, circle_center_point, radius)
    end

    def center_inside_rect(other_rect)
      Geometry.center_inside_rect(self, other_rect)
    end

    def center_inside_rect_x(other_rect)
      Geometry.center_inside_rect_x(self, other_rect)
    end

    def center_inside_rect_y(other_rect)
      Geometry.center_inside_rect_y(self, other_rect)
    end

    def rect_center_point
      Geometry.rect_center_point(self)
    end

    # The rect moved so that (x, y) is the given share of its size from its corner.
    def anchor_rect(anchor_x, anchor_y)
      shift_rect(-1 * (anchor_x * w), -1 * (anchor_y * h))
    end

    def angle_given_point(_other_point)
      raise ANGLE_GIVEN_POINT_DEPRECATED
    end
  end
end

# Hashes are the rects games use most.
class Hash
  include TARVIK::Geometry
end
