#pragma once

// Lots into parcels of a quarter of their area each, for the end-to-end test and the benchmark:
// Lot splits its area along x into a repeat of REL 0.25 parts, each a Parcel; a Parcel is the
// piece extruded by 10.
namespace testsupport {

inline const char* const PARCEL_RULE = R"(class Parcels
compiler-version 1.16 2.1
pool rule:_$init()V
pool rule:Lot()V
pool rule:Parcel()V
pool rule:Lot$0()V
method public static _$init ()V
  code
    return
  end
end
method public static Lot ()V
  is-rule
  startrule
  code
    getstatic enum:SplitAxis.x
    getstatic enum:Scale.RATIO
    dconst_1
    iconst_1
    iconst_1
    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Scale;DZI)Lcom/vorn/rx/SplitNode;
    dup
    getstatic enum:Scale.REL
    ldc2_w 0.25
    iconst_0
    iconst_0
    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Scale;DZI)Lcom/vorn/rx/SplitNode;
    dup
    sipush rule:Lot$0()V
    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V
    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V
    invokestatic builtin:splitArea(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V
    return
  end
end
method public static Parcel ()V
  is-rule
  code
    ldc2_w 10.0
    invokestatic builtin:extrude(D)V
    return
  end
end
method public static Lot$0 ()V
  code
    sipush rule:Parcel()V
    iconst_2
    invokestatic builtin:_$createShape(I)V
    return
  end
end
)";

} // namespace testsupport
